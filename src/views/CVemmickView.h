#pragma once

#include <QTreeWidget>

// The e-mail list: one row per message of the mailbox chosen in the
// workspace tree. The columns are defined here in their index order; rows
// and the list's own commands come with the message list.
class CVemmickView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { Type, Attachments, From, To, Subject, QueryReason, Date, Size, ReplyTo, Count };

    explicit CVemmickView(QWidget* parent = nullptr);
    static QString ColumnTitle(int column);
    // The titles of the columns that are defined but hidden (they wait in the
    // field chooser).
    QStringList HiddenColumnTitles() const;
};
