#pragma once

#include <string>
#include <vector>

class CDialer;
class CMainFrame;

// The commands that open a settings dialog (Options, the New Mailbox
// Wizard, Setup Mailbox) and what follows from them: the autostart entry,
// the schedule, the connection monitor, the tray's pictures, the list's
// options and the Mailboxes tree.
//
// While one of the dialogs is open automatic checks are suspended and no
// check may start (IsDialogOpen); the window disables those commands.
class CSettingsCommands {
public:
    CSettingsCommands(CMainFrame& frame, CDialer& dialer);

    // True after OK.
    bool RunOptions();
    // True when the wizard finished and made a mailbox; FirstRun is cleared
    // and the settings saved however it ended.
    bool RunNewMailboxWizard();
    void RunSetupMailbox();
    bool IsDialogOpen() const { return m_bDialogOpen; }

    // The start-with-the-desktop entry for this program, or none; a warning
    // names the file when it cannot be written or removed.
    void SetRunEntry();
    void RemoveRunEntry();

private:
    // Around each dialog: automatic checks suspended, the modal flag set,
    // the panes and commands showing it.
    void BeginDialog();
    void EndDialog();
    // The NetworkManager connections to choose from; none without nmcli.
    std::vector<std::string> ConnectionEntries() const;

    CMainFrame& m_frame;
    CDialer& m_dialer;
    bool m_bDialogOpen = false;
};
