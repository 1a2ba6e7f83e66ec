#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "forms/CRuleValidation.h"

class CFilterElement;
class CFilterEngine;

// A dialog that edits one rule of a filter list, as the filter list runs it:
// opened on the rule, run modal, and on OK asked for what was entered. The
// filter list and the dialogs sit side by side, so the program hands the list
// a maker for its Filter Setup dialog.
class CRuleDialog : public QDialog {
    Q_OBJECT
public:
    // Makes the dialog for `rule`, a rule of a list of `kind` shown as
    // `listName`.
    using Maker = std::function<std::unique_ptr<CRuleDialog>(
        const CFilterEngine& engine, FilterList kind, const QString& listName,
        const CFilterElement& rule, QWidget* parent)>;

    using QDialog::QDialog;

    // The controls' values; valid after OK.
    virtual CRuleEntry Entry() const = 0;
};
