/*
 * Builds a scripted nmcli on disk and reads back what it was asked. The test and the script share
 * no memory: setters leave small files in the folder, the script looks at them on each call and
 * appends its arguments to "calls", and Calls and CountOf read that log. The constructor changes
 * PATH for the whole process and the destructor puts it back.
 */
#include "DialFakeNmcli.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "CTestHome.h"

namespace {
// clang-format off
const char* const kScript = R"SH(#!/bin/sh
here=$(dirname "$0")
line=
for arg in "$@"; do line="$line[$arg]"; done
printf '%s\n' "$line" >> "$here/calls"
if [ -f "$here/hang" ]; then
    sleep 30
    exit 0
fi
case "$1/$2/$3" in
connection/up/id)
    if [ -f "$here/up-err" ]; then cat "$here/up-err" >&2; fi
    if [ -f "$here/up-leaves" ]; then cat "$here/up-leaves" >> "$here/active"; fi
    if [ -f "$here/up-rc" ]; then exit "$(cat "$here/up-rc")"; fi
    exit 0 ;;
connection/down/id)
    exit 0 ;;
esac
if [ "$1/$4/$5/$6" = "-t/connection/show/--active" ]; then
    if [ -f "$here/active" ]; then cat "$here/active"; fi
    exit 0
fi
if [ "$1/$4/$5/$6" = "-t/connection/show/" ]; then
    if [ -f "$here/entries" ]; then cat "$here/entries"; fi
    exit 0
fi
echo "Error: argument '$1' not understood." >&2
exit 2
)SH";
// clang-format on
} // namespace

CFakeNmcli::CFakeNmcli() {
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home ? home : "/tmp") + "/fake-nmcli-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs the writable buffer, and the
    // pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the fake nmcli folder");
    m_strDir = pattern;
    // The stream creates a plain file without execute permission, so the chmod has to follow
    // before a PATH search can run the script.
    Write("nmcli", kScript);
    ::chmod((m_strDir + "/nmcli").c_str(), 0755);
    // The old search path is kept behind the new folder because the script itself needs dirname,
    // cat and sleep.
    const char* path = std::getenv("PATH");
    m_strOldPath = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (m_strDir + ":" + m_strOldPath).c_str(), 1);
}

CFakeNmcli::~CFakeNmcli() {
    ::setenv("PATH", m_strOldPath.c_str(), 1);
    CTestHome::RemoveTree(m_strDir);
}

void CFakeNmcli::SetUpResult(int status, const std::string& error) {
    Write("up-rc", std::to_string(status));
    Write("up-err", error);
}

void CFakeNmcli::Remove() {
    ::unlink((m_strDir + "/nmcli").c_str());
}

std::vector<std::string> CFakeNmcli::Calls() const {
    std::vector<std::string> calls;
    // Before the first call there is no log file; the stream then fails to open and the result is
    // an empty list.
    std::ifstream in(m_strDir + "/calls");
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    return calls;
}

int CFakeNmcli::CountOf(const std::string& prefix) const {
    int count = 0;
    // rfind with position 0 matches at the start alone, so "[connection][up]" counts dials to
    // whatever name.
    for (const std::string& call : Calls())
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// Truncates, so a later setter call replaces the earlier answer instead of adding to it.
void CFakeNmcli::Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_strDir + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
}
