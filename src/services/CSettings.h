#pragma once

#include <cstdint>
#include <string>

class CProfileStore;

// Every user option, named after its value name in the profile (the names are
// the profile's and stay; each member says what it means). Loaded once at
// start, written as a whole at fixed moments; nothing is written when a member
// changes. Integers are 32-bit signed, switches 0 or 1.
class CSettings {
public:
    // Reads every value with its default and applies the load rules
    // (StartDelay 1..30 else 5; ShowDisplay forced off when the mail client is
    // started and hides the window; the sizes put together from HI and LO).
    void LoadSettings(const CProfileStore& store);
    // Writes every value; MainPath as ""; sizes split into HI and LO.
    // A value that cannot be written is skipped; the members stay in effect.
    // A file that cannot take the values is the store's to report (Flush).
    void SaveSettings(CProfileStore& store) const;

    // "Settings"
    std::int32_t FirstRun = 1;       // no mailbox set up yet: the first start offers the wizard
    std::string MailClient;          // value name "Mail Client": the e-mail client, blanks trimmed
                                     // off the front; written by Options, read for nothing else
    std::int32_t LoadOnStartup = 1;  // start with the desktop session (the autostart entry)
    std::int32_t CheckOnStartup = 0; // check every mailbox StartDelay seconds after start
    std::int32_t PlaySound = 0;      // play a sound on new mail
    std::string SoundFile;           // the sound to play; "" plays the program's own
    std::int32_t StartEmail = 0;     // start the e-mail client on new mail
    std::string EmailClient;         // the e-mail client's command line
    std::int32_t Message = 0;        // show the message report window on new mail
    std::int32_t FlashIcon = 1;      // flash the tray icon on new mail
    std::int32_t ShowDisplay = 0;    // show the main window on new mail
    std::int32_t ClientHideDisplay = 0;   // minimise the main window once the client is started
    std::int32_t Progress = 1;            // show the progress window during a check
    std::int32_t StartMinimized = 0;      // start hidden in the tray
    std::int32_t ZeroHitCount = 0;        // rules start each run with no hits
    std::int32_t StartDelay = 5;          // seconds from start to the start-up check, 1..30
    std::int32_t NotifyTopmost = 1;       // the message report window stays above others
    std::int32_t NoQueryBlackThis = 0;    // add to the blacklist without asking first
    std::int32_t NoConfirmBlackThis = 0;  // ... and without confirming afterwards
    std::int32_t NoQueryFriendThis = 0;   // add to the friends list without asking first
    std::int32_t NoConfirmFriendThis = 0; // ... and without confirming afterwards
    // A desktop notification after a check that found new mail or a new failure.
    std::int32_t DesktopNotify = 1;
    // "Dun": dialling a connection (nmcli)
    std::int32_t UseDun = 0;       // 1: dial a connection for a check; 0: the network is there
    std::int32_t DropLine = 1;     // hang up after a check
    std::int32_t NoDropIfMail = 0; // stay connected when the check found new mail
    std::int32_t NoDial = 0;       // never dial; check only when a connection is up
    std::int32_t DialStartup = 0;  // with NoDial: still dial for the start-up check
    std::string DialUpService;     // the connection to dial
    // "View"
    std::int32_t HorizGrid = 0;      // horizontal grid lines in the e-mail list
    std::int32_t VertGrid = 0;       // vertical grid lines in the e-mail list
    std::int32_t AltColors = 0;      // alternate row colours in the e-mail list
    std::int32_t MonoTrayIcon = 0;   // the tray shows the monochrome (symbolic) pictures
    std::int32_t DownloadAlways = 1; // download the text of every new message in the check
    std::int32_t DisplayAlways = 1;  // the message bar always shows the selected message
    std::int32_t DisplayType = 0;    // a downloaded text: 0 the whole message, 1 the body only
    std::int32_t AbortLimit = 25;    // kilobytes; a larger new message is not downloaded
    std::int32_t AbortOnSize = 1;    // apply AbortLimit
    // "Log": the activity log
    std::int32_t EnableLog = 1;     // write the log
    std::int32_t LogAutoDelete = 1; // log messages deleted as spam
    std::int32_t LogUserDelete = 1; // log messages the user deleted
    std::int32_t LogNewMail = 0;    // log every new message
    std::int32_t LogSpam = 0;       // log queried spam (when LogNewMail is off)
    // "Schedule"
    std::int32_t CheckAuto = 0;      // check every mailbox on a timer
    std::int32_t CheckInterval = 20; // minutes between those checks
    // "Filters": the built-in tests. A test's action is 1 query or 2 delete;
    // the address tests' 0 turns the test off.
    std::int32_t SmallMsgCheck = 1;  // test for messages below MinSize
    std::int32_t LargeMsgCheck = 1;  // test for messages above MaxSize
    std::int32_t SmallMsgAction = 1; // ... their actions
    std::int32_t LargeMsgAction = 1;
    std::uint32_t MinSize = 100;      // bytes; MinSizeHI << 16 | (MinSizeLO & 0xFFFF)
    std::uint32_t MaxSize = 25000;    // bytes; MaxSizeHI << 16 | (MaxSizeLO & 0xFFFF)
    std::int32_t AttachmentCheck = 1; // test for attachments
    std::int32_t AttachmentAction = 1;
    std::int32_t InvalidAction = 1;   // an invalid sender address
    std::int32_t EqualsAction = 1;    // the sender is the recipient
    std::int32_t NotEqualsAction = 1; // the sender differs from the reply address
    std::int32_t BlacklistCheck = 1;  // look senders up in the blacklist
    std::int32_t BlacklistAction = 2;
    std::int32_t BlacklistDomainCheck = 0; // look the sender's domain up too
    std::int32_t BListDomainQuery = 1;     // a match on the domain alone only queries
    // What the user's mail server judged, written into the header it adds:
    // a failed sender authentication and its own spam mark. Queried by
    // default, so that a profile from before these tests deletes nothing more.
    std::int32_t AuthFailCheck = 1;
    std::int32_t AuthFailAction = 1;
    std::int32_t ProviderSpamCheck = 1;
    std::int32_t ProviderSpamAction = 1;
};
