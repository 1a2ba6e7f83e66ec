#pragma once

#include <QListWidget>

// The "Email Field Chooser" list: the e-mail list's hidden columns. Drag one
// onto the list's header, or double-click it, to bring it back; a column
// dragged off the header and dropped here is hidden.
class CFieldChooserBar : public QListWidget {
    Q_OBJECT
public:
    explicit CFieldChooserBar(QWidget* parent = nullptr);
    // Column index and title of every hidden column, in index order.
    void SetHiddenColumns(const QList<std::pair<int, QString>>& columns);
    QStringList Titles() const;

signals:
    // Double-click or Enter on an item: show that column at the end.
    void ColumnActivated(int column);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
