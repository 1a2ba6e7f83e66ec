#pragma once

#include <set>
#include <string>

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
    // Appends the file's rules to the list. A missing file is no error.
    bool LoadRuleList(const std::string& path, CRuleList& list, bool keepHits, CMessageSink& sink);
    bool SaveRuleList(const std::string& path, const CRuleList& list, CMessageSink& sink);

    // The blacklist text of the file; "" when it is missing or unreadable
    // (then reported through the sink).
    std::string ReadBlacklist(const std::string& path, CMessageSink& sink);
    bool WriteBlacklist(const std::string& path, const std::string& text, CMessageSink& sink);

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
