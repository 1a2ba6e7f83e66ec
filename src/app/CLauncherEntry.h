#pragma once

#include <QString>

// The new-mail count on the program's task-bar entry, told to the docks and
// task managers that show one (KDE Plasma's task manager, Dash to Dock,
// Plank) by the com.canonical.Unity.LauncherEntry signal Update on the
// session bus: "count" and "count-visible" for the number of new messages,
// "urgent" while new mail waits unseen. The entry is named by the program's
// desktop file. Nothing is sent when the values have not changed, and
// without a session bus nothing is sent and nothing fails.
class CLauncherEntry {
public:
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kSignal = "Update";
    static constexpr const char* kPath = "/org/osterlund/Tarnwick/LauncherEntry";
    static constexpr const char* kAppUri = "application://org.osterlund.Tarnwick.desktop";

    CLauncherEntry() = default;
    // Takes the badge off the entry when the program ends.
    ~CLauncherEntry();
    CLauncherEntry(const CLauncherEntry&) = delete;
    CLauncherEntry& operator=(const CLauncherEntry&) = delete;

    // The number of new messages the user has not seen yet (0: none).
    void SetNewMail(int count);
    int NewMail() const { return m_nCount; }

private:
    void Send();

    int m_nCount = 0;
    bool m_bSent = false;
};
