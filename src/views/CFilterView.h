#pragma once

#include <QTreeWidget>

// The filter list: one row per rule of the rule list chosen in the
// workspace tree, with the columns of that list. Rows and the list's
// commands come with the rule editing.
class CFilterView : public QTreeWidget {
    Q_OBJECT
public:
    enum class Kind { Subject, Sender, Header, Friends };

    explicit CFilterView(QWidget* parent = nullptr);
    // Sets the columns for a list kind.
    void ShowFilterList(Kind kind);
    Kind ShownKind() const { return m_kind; }

private:
    Kind m_kind = Kind::Subject;
};
