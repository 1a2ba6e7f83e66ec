/*
 * Gives each command the integer that ties its entry in CCommandTable to its QAction, its
 * shortcuts and its place in a toolbar. The numbers must differ from each other, because the
 * table's hash keeps one action per number, and none may be 0, which DefaultToolbar uses for a
 * separator.
 */
#pragma once

// Command identifiers of the main window, its menus, bars and the tray menu.
// The numbers are stable: saved toolbar layouts and shortcuts refer to them,
// and the one-mailbox check is the first account command plus the index.
namespace Cmd {
inline constexpr int CustomizeDialog = 32770;
// CCommandTable has no entry for this number, so its Action returns null; the same holds for
// OutputBar and the account range.
inline constexpr int ToolbarsPlaceholder = 32771;
inline constexpr int CheckAll = 32776;
inline constexpr int ShowWindow = 32779;
inline constexpr int ToggleWorkspace = 32803;
inline constexpr int OutputBar = 32804;
inline constexpr int SetupMailbox = 32816;
inline constexpr int CheckSelected = 32817;
inline constexpr int DisplayMessage = 32819;
inline constexpr int Options = 32821;
inline constexpr int FieldChooser = 32823;
inline constexpr int ToggleMessageBar = 32826;
inline constexpr int SelectAllMessages = 32829;
inline constexpr int StartEmailClient = 32830;
inline constexpr int SuspendAutoCheck = 32834;
inline constexpr int ShowFilters = 32835;
inline constexpr int ShowEmails = 32836;
inline constexpr int NewFilter = 32837;
inline constexpr int DeleteFilter = 32839;
inline constexpr int ModifyFilter = 32840;
inline constexpr int SpamSettings = 32841;
inline constexpr int ToggleFilterBar = 32842;
inline constexpr int PrintMessage = 32843;
inline constexpr int SaveMessage = 32844;
inline constexpr int ViewLogFile = 32845;
inline constexpr int DeleteMessage = 32848;
inline constexpr int ClearAndRecheck = 32849;
inline constexpr int AlwaysFilter = 32850;
inline constexpr int NewMailboxWizard = 32851;
inline constexpr int AddToBlacklist = 32852;
inline constexpr int AddToFriends = 32853;
inline constexpr int TestMessage = 32860;
inline constexpr int TrustCertificate = 32862;
inline constexpr int SignIn = 32863;
// Mailbox index 0 has this number, index 3 has 32871, and index 100 reaches LastAccount. A new
// command must stay out of this range, or it would share its number with a mailbox.
inline constexpr int FirstAccount = 32868;
inline constexpr int LastAccount = 32968;
inline constexpr int MoveFilterUp = 122;
inline constexpr int MoveFilterDown = 123;

inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int SelectAll = 57642;
inline constexpr int Undo = 57643;
inline constexpr int Redo = 57644;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;
inline constexpr int HelpTopics = 57667;
inline constexpr int ContextHelp = 57669;
inline constexpr int Help = 57670;

// These two numbers stand for the commands that show or hide the bars.
inline constexpr int StandardToolbar = 59392;
inline constexpr int StatusBar = 59393;
} // namespace Cmd
