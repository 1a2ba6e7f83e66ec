#pragma once

#include <QListWidget>

// The "Email Field Chooser" list: the e-mail list's hidden columns. Drag one
// onto the list's header, or double-click it, to bring it back; a column
// dragged off the header and dropped here is hidden.
class CFieldChooserBar : public QListWidget {
    Q_OBJECT
public:
    explicit CFieldChooserBar(QWidget* parent = nullptr);

    // The line above the list that says what it is for.
    static constexpr const char* kHint = "Drag a column here to hide it; drag it back to show it";
    // Where a window at `window` goes to stand wholly inside `screen`: where
    // it is when it fits, else moved the least it must (to the top left
    // corner where it is larger than the screen).
    static QPoint OnScreen(const QRect& window, const QRect& screen);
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
