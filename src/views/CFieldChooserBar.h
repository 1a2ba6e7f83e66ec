#pragma once

#include <QListWidget>

// The "Email Field Chooser" list: the e-mail list's hidden columns, from
// which the user brings one back.
class CFieldChooserBar : public QListWidget {
    Q_OBJECT
public:
    explicit CFieldChooserBar(QWidget* parent = nullptr);
    void SetHiddenColumns(const QStringList& titles);
};
