#pragma once

#include <QString>
#include <QTreeView>

#include <functional>

#include "forms/CRuleValidation.h"
#include "guikit/CCommandTarget.h"
#include "guikit/CRuleDialog.h"

class CFilterElement;
class CFilterListModel;
class CMailWatcher;
class QDialog;

// The filter list: one row per rule of the list chosen in the workspace
// tree's Filters tab, with that list's columns, and the list's commands
// (Add, Modify, Remove, Move up, Move down, Test a message). Row r always
// stands for rule r of the shown list. Adding and modifying run the Filter
// Setup dialog and save the filter files; moving does not save.
class CFilterView : public QTreeView, public CCommandTarget {
    Q_OBJECT
public:
    // Runs a modal dialog and returns its result; tests answer in advance.
    using DialogRunner = std::function<int(QDialog&)>;

    // `makeRuleDialog` makes the Filter Setup dialog that adding and
    // modifying run.
    CFilterView(CMailWatcher& watcher, CRuleDialog::Maker makeRuleDialog,
                QWidget* parent = nullptr);
    ~CFilterView() override;

    // Shows the list the tree node names: "Subject", "Sender", "Header" or
    // "Friends". The columns are rebuilt only when the kind changes.
    void ShowFilterList(const QString& name);
    // -1 before the first list is shown, else the FilterList.
    int ListKind() const { return m_nKind; }
    QString ListName() const { return m_strListName; }
    CFilterListModel* Model() const { return m_pModel; }

    void FillFilterColumns();
    void FillFilterRows();
    void FillFilterRow(int row);
    // Runs the Filter Setup dialog on the rule; on OK stores it and saves
    // the filter files. True on OK.
    bool EditRule(CFilterElement& rule);

    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);

    void AddRule();
    void ModifyRule();
    void RemoveRule();
    void MoveRule(int step); // -1 up, +1 down

    void SetDialogRunner(DialogRunner runner) { m_fnRunDialog = std::move(runner); }

    static constexpr const char* kNoRules = "No rules: use New to add one.";
    static constexpr const char* kNoFriends =
        "No friends: use New to add one, or Add to Friends List on a message in the e-mail "
        "list.";
    // What the list says while it has no rows, "" while it has some.
    QString EmptyText() const;

signals:
    // The selection changed: the frame updates the commands' states.
    void SelectionChanged();
    // "Test a message" was chosen; the frame knows the selected message.
    void TestMessageRequested();

protected:
    // Insert adds, Enter modifies, Delete removes, Ctrl+Up and Ctrl+Down move.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The filter commands of the window, bound to the list's own handlers.
    void BindCommands();
    // Runs the Filter Setup dialog on the rule without changing it; true and
    // the user's entry on OK.
    bool RunSetup(const CFilterElement& rule, CRuleEntry& entry);
    void ApplyColumnLayout();
    int RunDialog(QDialog& dialog);

    CMailWatcher& m_watcher;
    CFilterListModel* m_pModel = nullptr;
    int m_nKind = -1;
    QString m_strListName;
    CRuleDialog::Maker m_fnMakeRuleDialog;
    DialogRunner m_fnRunDialog;
};
