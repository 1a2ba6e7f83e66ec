#pragma once

#include <cstdint>

// The tray icon's pictures. The numbers are the icon resources the pictures
// were first made as; they name the picture files ("tray-152-newmail-16.png")
// and the lines of the check's record, so they stay as they are.
enum class TrayImage : std::int32_t {
    Idle = 128,         // nothing waiting
    NewMail = 152,      // new mail, the first picture of the flashing pair
    Waiting = 156,      // mail is waiting on a server, none of it new
    Error = 157,        // a mailbox failed, or the program has an error
    NewMailFlash = 158, // new mail, the second picture of the pair, and the still one
    Checking = 159,     // a check runs
    Suspended = 186,    // automatic checks are suspended
    Dialling = 188,     // a connection is being dialled
};

// What the tray icon should show, as the core decides it from the program's
// state.
struct CTrayState {
    TrayImage eImage = TrayImage::Idle;
    bool bFlash = false; // alternate eImage and eFlashImage every 300 ms
    TrayImage eFlashImage = TrayImage::Idle;
    bool bEnsureVisible = false; // add the icon again if it was removed

    bool operator==(const CTrayState&) const = default;
};
