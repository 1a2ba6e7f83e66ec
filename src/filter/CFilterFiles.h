#pragma once

#include <set>
#include <string>
#include <vector>

#include "records/CWrittenFiles.h"

#include "CRuleList.h"

class CMessageSink;

// The rule files and the blacklist file on disk. Every failure goes to the
// sink naming the file; saves are crash-safe (temporary file, fsync, rename).
//
// A rule file found damaged on load is remembered and moved aside as
// NAME.flt.damaged before the next save of it, so that the save does not
// destroy what the damaged part still holds. A rule file or blacklist that is
// there but could not be read is never saved over: its saves fail (reported
// once) until a later load reads it.
class CFilterFiles {
public:
    // The blacklist's file in the data folder.
    static constexpr const char* kBlacklistFile = "BList.lst";
    // The four rule lists in the order they are loaded and saved.
    struct CLists {
        CRuleList& subject;
        CRuleList& sender;
        CRuleList& header;
        CRuleList& friends;
    };
    // The names of the four rule files and the blacklist file.
    static std::vector<std::string> FileNames();
    // The path of a rule file: dataFolder + baseName + ".flt".
    static std::string RuleFilePath(const std::string& dataFolder, const std::string& baseName);
    // Subject, Sender, Header and Friend appended from their files, then the
    // blacklist (BList.lst) read. False when something was reported.
    bool LoadFilters(const std::string& dataFolder, const CLists& lists, std::string& blacklist,
                     bool keepHits, CMessageSink& sink);
    // The four files, then the blacklist file.
    bool SaveFilters(const std::string& dataFolder, const CLists& lists,
                     const std::string& blacklist, CMessageSink& sink);

    // Appends the file's rules to the list. A missing file is no error.
    bool LoadRuleList(const std::string& path, CRuleList& list, bool keepHits, CMessageSink& sink);
    bool SaveRuleList(const std::string& path, const CRuleList& list, CMessageSink& sink);

    // The blacklist text of the file into `text`; "" when it is missing or
    // unreadable. False when it is there but cannot be read (reported).
    bool ReadBlacklist(const std::string& path, std::string& text, CMessageSink& sink);
    // The same, with nobody told.
    std::string ReadBlacklist(const std::string& path);
    bool WriteBlacklist(const std::string& path, const std::string& text, CMessageSink& sink);

    // What the last loads found: a file there but unreadable (never saved
    // over), and the damaged files the next save moves aside.
    bool HasUnreadable() const { return !m_setUnreadable.empty(); }
    std::vector<std::string> DamagedFiles() const {
        return {m_setDamaged.begin(), m_setDamaged.end()};
    }

private:
    bool MoveAsideIfDamaged(const std::string& path, CMessageSink& sink);
    // True (reported the first time) when the path could not be read.
    bool RefuseUnreadable(const std::string& path, CMessageSink& sink);

    std::set<std::string> m_setDamaged;
    std::set<std::string> m_setUnreadable;
    std::set<std::string> m_setRefusalShown;
    // A save that would write the bytes a file already holds is skipped.
    CWrittenFiles m_written;
};
