#pragma once

// What the tray icon should show, as the core decides it from the program's
// state. Image numbers are the icon resources: 186 suspended, 188 dialling,
// 159 checking, 157 error, 152/158 new mail, 156 mail waiting, 128 idle.
struct CTrayState {
    int nImage = 128;
    bool bFlash = false; // alternate nImage and nFlashImage every 300 ms
    int nFlashImage = 0;
    bool bEnsureVisible = false; // add the icon again if it was removed

    bool operator==(const CTrayState&) const = default;
};
