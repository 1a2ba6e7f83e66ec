#pragma once

#include <QHeaderView>

// The e-mail list's header: click to sort, drag inside to reorder, and drag
// a text column off the header to remove it (it then waits in the field
// chooser). A column dragged from the field chooser and dropped on the
// header comes back at the drop position. The first `fixed` columns keep
// their width and cannot be removed: dragged off, they show the no-entry
// cursor and stay.
class CColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    // The drag data of a column: its index as decimal text.
    static constexpr const char* kMimeType = "application/x-tarnwick-column";

    CColumnHeader(int fixed, QWidget* parent = nullptr);

    // The cursor shown while a dragged column would be removed.
    static QCursor RemoveCursor();

signals:
    void ColumnRemoved(int logical);
    // A column dropped on the header, to be shown at that visual position.
    void ColumnDropped(int logical, int visual);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool OffHeader(const QPoint& pos) const;
    void StartRemoveDrag(int logical, const QPoint& pressPos);

    int m_nFixed = 0;
    int m_nPressed = -1;
    QPoint m_pressPos;
    bool m_bForbidden = false;
    bool m_bDroppedHere = false;
};
