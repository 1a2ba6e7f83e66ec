#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>

#include "forms/CBlacklistEdit.h"
#include "forms/CSpamSettingsForm.h"
#include "guikit/CCommandTarget.h"

class CMailWatcher;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The spam filter settings form: the built-in tests with their actions and
// the blacklist as plain text. It works on a copy of the settings:
// ShowSettings copies them in and loads the editor from BList.lst;
// ApplySettings copies them back and saves the editor's text as BList.lst
// (crash-safely), which the engine then reads again.
//
// The editor is grey and read-only until "Edit" is pressed. A BList.lst that
// exists but cannot be read is never replaced from here: the editor stays
// read-only and says why.
class CFilteringFormView : public QWidget, public CCommandTarget {
    Q_OBJECT
public:
    explicit CFilteringFormView(CMailWatcher& watcher, QWidget* parent = nullptr);

    // Copies the settings into the form, reloads the editor and applies the
    // control rules.
    void ShowSettings();
    // Takes the values from the controls into the settings and saves and
    // rereads the blacklist. The caller saves the settings.
    void ApplySettings();

    bool IsEditMode() const { return m_bEditMode; }
    void SetEditMode(bool on);
    // The values as last taken from the controls.
    const CSpamSettingsForm::CValues& Values() const { return m_values; }
    // "%d items" with the number of lines in the editor.
    QString ItemCountText() const;
    // Builds the editor's popup menu 203 with the editor's current abilities.
    QMenu* EditMenu();

    QPlainTextEdit* Editor() const { return m_pEditor; }

private:
    // The Edit commands, bound to the rule text.
    void BindCommands();
    QWidget* CreateSizeGroups();
    QWidget* CreateSenderGroup();
    QWidget* CreateProviderGroup();
    QWidget* CreateBlacklistGroup();
    void Connect();
    // Reads every control into m_values; a size box that holds no unsigned
    // whole number is reported and shows its former value again.
    void TakeValues();
    void TakeSize(QLineEdit* box, const char* name, std::uint32_t& value);
    // After a change to the maximum size test: a test that would delete
    // every message is kept only when the user says so; otherwise the test
    // goes back to what it was.
    void ConfirmLargeTest();
    // The maximum size test as the user last let it stand.
    void AcceptLargeTest();
    // Writes m_values into the controls.
    void PutValues();
    void ApplyControlRules();
    void ApplyEditAppearance();
    void LoadEditor();
    std::string EditorBytes() const;
    void RefreshItemCount();
    bool CanEdit() const;

    CMailWatcher& m_watcher;
    CSpamSettingsForm::CValues m_values;
    // The maximum size test the user let stand, and whether it deletes every
    // message with the user's consent.
    CSpamSettingsForm::CValues m_acceptedLarge;
    bool m_bAskingLarge = false;
    bool m_bEditMode = false;
    bool m_bEditorLatin1 = false;
    // The editor's text differs from what was loaded or last saved.
    bool m_bEdited = false;
    CBlacklistEdit::State m_eLoad = CBlacklistEdit::State::Missing;
    std::string m_strLoaded;
    QTimer m_countTimer;

    QCheckBox* m_pSmallCheck = nullptr;
    QLineEdit* m_pMinSize = nullptr;
    QButtonGroup* m_pSmallChoice = nullptr;
    QCheckBox* m_pLargeCheck = nullptr;
    QLineEdit* m_pMaxSize = nullptr;
    QButtonGroup* m_pLargeChoice = nullptr;
    QCheckBox* m_pAttachmentCheck = nullptr;
    QButtonGroup* m_pAttachmentChoice = nullptr;
    QCheckBox* m_pAuthFailCheck = nullptr;
    QButtonGroup* m_pAuthFailChoice = nullptr;
    QCheckBox* m_pProviderSpamCheck = nullptr;
    QButtonGroup* m_pProviderSpamChoice = nullptr;
    QComboBox* m_pInvalid = nullptr;
    QComboBox* m_pNotEqual = nullptr;
    QComboBox* m_pEquals = nullptr;
    QCheckBox* m_pBlacklistCheck = nullptr;
    QButtonGroup* m_pBlacklistChoice = nullptr;
    QLabel* m_pFoundLabel = nullptr;
    QCheckBox* m_pDomainCheck = nullptr;
    QCheckBox* m_pDomainQuery = nullptr;
    QPlainTextEdit* m_pEditor = nullptr;
    QPushButton* m_pEdit = nullptr;
    QLabel* m_pItemCount = nullptr;
    QLabel* m_pLoadProblem = nullptr;
    QMenu* m_pEditMenu = nullptr;
};
