#pragma once

#include <QString>

// The start-with-the-desktop entry: ~/.config/autostart/tarnwick.desktop
// (XDG_CONFIG_HOME honoured), whose Exec line is the running executable.
class CAutostartEntry {
public:
    // The desktop file's path.
    static QString FilePath();
    // Writes the entry for `program` (an absolute path); an empty path
    // removes it instead. False when the file cannot be written.
    static bool Set(const QString& program);
    // False when an existing entry cannot be removed.
    static bool Remove();
    // Makes the entry agree with the setting: written for `program` when
    // wanted and missing, removed when not wanted. An entry that exists is
    // left as it is when wanted. False when the change cannot be made.
    static bool Agree(bool wanted, const QString& program);
    // The Exec value for a program path, quoted as desktop files require.
    static QString ExecValue(const QString& program);
};
