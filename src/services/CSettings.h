#pragma once

#include <cstdint>
#include <string>

class CProfileStore;

// Every user option, named after its value name in the profile. Loaded once at
// start, written as a whole at fixed moments; nothing is written when a member
// changes. Integers are 32-bit signed, switches 0 or 1.
class CSettings {
public:
    // Reads every value with its default and applies the load rules
    // (StartDelay 1..30 else 5; ShowDisplay forced off when the mail client is
    // started and hides the window; the sizes put together from HI and LO).
    void LoadSettings(const CProfileStore& store);
    // Writes every value; MainPath as ""; sizes split into HI and LO.
    // A value that cannot be written is skipped silently.
    void SaveSettings(CProfileStore& store) const;

    // "Settings"
    std::int32_t FirstRun = 1;
    std::string MailClient; // value name "Mail Client"
    std::int32_t LoadOnStartup = 1;
    std::int32_t CheckOnStartup = 0;
    std::int32_t PlaySound = 0;
    std::string SoundFile;
    std::int32_t StartEmail = 0;
    std::string EmailClient;
    std::int32_t Message = 0;
    std::int32_t FlashIcon = 1;
    std::int32_t ShowDisplay = 0;
    std::int32_t ClientHideDisplay = 0;
    std::int32_t Progress = 1;
    std::int32_t StartMinimized = 0;
    std::int32_t ZeroHitCount = 0;
    std::int32_t StartDelay = 5;
    std::int32_t NotifyTopmost = 1;
    std::int32_t NoQueryBlackThis = 0;
    std::int32_t NoConfirmBlackThis = 0;
    std::int32_t NoQueryFriendThis = 0;
    std::int32_t NoConfirmFriendThis = 0;
    // A desktop notification after a check that found new mail or a new failure.
    std::int32_t DesktopNotify = 1;
    // "Dun"
    std::int32_t UseDun = 0;
    std::int32_t DropLine = 1;
    std::int32_t NoDropIfMail = 0;
    std::int32_t NoDial = 0;
    std::int32_t DialStartup = 0;
    std::string DialUpService;
    // "View"
    std::int32_t HorizGrid = 0;
    std::int32_t VertGrid = 0;
    std::int32_t AltColors = 0;
    std::int32_t MonoTrayIcon = 0; // the tray shows the monochrome (symbolic) pictures
    std::int32_t DownloadAlways = 1;
    std::int32_t DisplayAlways = 1;
    std::int32_t DisplayType = 0;
    std::int32_t AbortLimit = 25;
    std::int32_t AbortOnSize = 1;
    // "Log"
    std::int32_t EnableLog = 1;
    std::int32_t LogAutoDelete = 1;
    std::int32_t LogUserDelete = 1;
    std::int32_t LogNewMail = 0;
    std::int32_t LogSpam = 0;
    // "Schedule"
    std::int32_t CheckAuto = 0;
    std::int32_t CheckInterval = 20;
    // "Filters"
    std::int32_t SmallMsgCheck = 1;
    std::int32_t LargeMsgCheck = 1;
    std::int32_t SmallMsgAction = 1;
    std::int32_t LargeMsgAction = 1;
    std::uint32_t MinSize = 100;   // MinSizeHI << 16 | (MinSizeLO & 0xFFFF)
    std::uint32_t MaxSize = 25000; // MaxSizeHI << 16 | (MaxSizeLO & 0xFFFF)
    std::int32_t AttachmentCheck = 1;
    std::int32_t AttachmentAction = 1;
    std::int32_t InvalidAction = 1;
    std::int32_t EqualsAction = 1;
    std::int32_t NotEqualsAction = 1;
    std::int32_t BlacklistCheck = 1;
    std::int32_t BlacklistAction = 2;
    std::int32_t BlacklistDomainCheck = 0;
    std::int32_t BListDomainQuery = 1;
    // What the user's mail server judged, written into the header it adds:
    // a failed sender authentication and its own spam mark. Queried by
    // default, so that a profile from before these tests deletes nothing more.
    std::int32_t AuthFailCheck = 1;
    std::int32_t AuthFailAction = 1;
    std::int32_t ProviderSpamCheck = 1;
    std::int32_t ProviderSpamAction = 1;
};
