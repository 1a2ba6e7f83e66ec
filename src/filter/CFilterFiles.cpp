/*
 * Loads and saves the four rule files and the blacklist, and remembers per path what the last read
 * found, so that a save knows how to treat the file on disk. A load puts a path in the unreadable
 * or damaged set, or notes its bytes in m_written. A save consults those sets first: an unreadable
 * path is refused, a damaged one is moved aside, and then m_written does the writing. Loads and
 * saves must therefore go through the same object.
 */
#include "CFilterFiles.h"

#include "CBlacklistText.h"
#include "CFilterNames.h"
#include "CRuleFile.h"
#include "records/CMessageSink.h"
#include "records/CSafeFile.h"

namespace {
// Worded as the tail of a sentence: it follows "; " after a read error and "not saved: " in a
// refused save.
const char* const kLeftAlone =
    "the file could not be read, so it is left alone and not saved over until Tarnwick "
    "starts again with the file readable";

// Takes every report, for reads nobody is told about.
class CSilentSink : public CMessageSink {
public:
    void ShowMessage(const std::string&, Icon) override {}
    void ShowFileError(const std::string&, const std::string&) override {}
};
} // namespace

// The empty folder leaves bare file names, such as "Subject.flt".
std::vector<std::string> CFilterFiles::FileNames() {
    std::vector<std::string> names;
    for (FilterList list :
         {FilterList::Subject, FilterList::Sender, FilterList::Header, FilterList::Friends})
        names.push_back(RuleFilePath("", CFilterNames::BaseName(list)));
    names.push_back(kBlacklistFile);
    return names;
}

std::string CFilterFiles::RuleFilePath(const std::string& dataFolder, const std::string& baseName) {
    return dataFolder + baseName + ".flt";
}

bool CFilterFiles::LoadFilters(const std::string& dataFolder, const CLists& lists,
                               std::string& blacklist, bool keepHits, CMessageSink& sink) {
    bool ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Subject)),
                           lists.subject, keepHits, sink);
    // The call stands before "&& ok" so that it still runs after a failure: with Subject damaged,
    // ok is false, yet Sender is loaded. The other way round, one bad file would keep the rest
    // from loading.
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Sender)),
                      lists.sender, keepHits, sink) &&
         ok;
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Header)),
                      lists.header, keepHits, sink) &&
         ok;
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Friends)),
                      lists.friends, keepHits, sink) &&
         ok;
    return ReadBlacklist(dataFolder + kBlacklistFile, blacklist, sink) && ok;
}

bool CFilterFiles::SaveFilters(const std::string& dataFolder, const CLists& lists,
                               const std::string& blacklist, CMessageSink& sink) {
    bool ok = SaveRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Subject)),
                           lists.subject, sink);
    // As in LoadFilters, the call comes first, so one failed save does not stop the later ones.
    ok = SaveRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Sender)),
                      lists.sender, sink) &&
         ok;
    ok = SaveRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Header)),
                      lists.header, sink) &&
         ok;
    ok = SaveRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Friends)),
                      lists.friends, sink) &&
         ok;
    return WriteBlacklist(dataFolder + kBlacklistFile, blacklist, sink) && ok;
}

bool CFilterFiles::LoadRuleList(const std::string& path, CRuleList& list, bool keepHits,
                                CMessageSink& sink) {
    // Each load judges the file afresh; a path that was unreadable can be saved again once it
    // reads or is gone.
    m_setUnreadable.erase(path);
    if (CSafeFile::IsMissing(path))
        return true;
    std::string bytes;
    std::string error;
    if (!CSafeFile::Read(path, bytes, error)) {
        m_setUnreadable.insert(path);
        sink.ShowFileError(path, error + "; " + kLeftAlone);
        return false;
    }
    if (!CRuleFile::Parse(bytes, list, keepHits, error)) {
        // The bytes are not noted as read here; the mark makes the next save move the file aside
        // first.
        m_setDamaged.insert(path);
        sink.ShowFileError(path, "The file is damaged: " + error + ".");
        return false;
    }
    m_setDamaged.erase(path);
    m_written.NoteRead(path, bytes);
    return true;
}

bool CFilterFiles::RefuseUnreadable(const std::string& path, CMessageSink& sink) {
    // Tests only the mark left by the last load; the disk is not tried again.
    if (m_setUnreadable.count(path) == 0)
        return false;
    // Shown once: every check saves, and the load has said why.
    if (m_setRefusalShown.insert(path).second)
        sink.ShowFileError(path, std::string("not saved: ") + kLeftAlone);
    return true;
}

// True means the save may go on. The mark is dropped only once the file is moved or no longer
// exists, so a failed move blocks this save and is tried again at the next.
bool CFilterFiles::MoveAsideIfDamaged(const std::string& path, CMessageSink& sink) {
    if (m_setDamaged.count(path) == 0)
        return true;
    std::string error;
    if (CSafeFile::Exists(path) && !CSafeFile::MoveAside(path, error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    m_setDamaged.erase(path);
    return true;
}

bool CFilterFiles::SaveRuleList(const std::string& path, const CRuleList& list,
                                CMessageSink& sink) {
    // The refusal is tested first, so an unreadable file is never moved aside either.
    if (RefuseUnreadable(path, sink) || !MoveAsideIfDamaged(path, sink))
        return false;
    std::string error;
    if (!m_written.Write(path, CRuleFile::Bytes(list), error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}

bool CFilterFiles::ReadBlacklist(const std::string& path, std::string& text, CMessageSink& sink) {
    // Unlike the rule lists, which are appended to, the text is replaced, and it stays empty on
    // every early return.
    text.clear();
    m_setUnreadable.erase(path);
    if (CSafeFile::IsMissing(path))
        return true;
    std::string bytes;
    std::string error;
    if (!CSafeFile::Read(path, bytes, error)) {
        m_setUnreadable.insert(path);
        sink.ShowFileError(path, error + "; " + kLeftAlone);
        return false;
    }
    // Notes the raw bytes, not the decoded text: where decoding changed something, as with UTF-16,
    // the next save differs from the file and is written.
    m_written.NoteRead(path, bytes);
    text = CBlacklistText::Decode(bytes);
    return true;
}

// Only the report is silenced: an unreadable file is still marked, so a later WriteBlacklist
// refuses it.
std::string CFilterFiles::ReadBlacklist(const std::string& path) {
    CSilentSink silent;
    std::string text;
    ReadBlacklist(path, text, silent);
    return text;
}

bool CFilterFiles::WriteBlacklist(const std::string& path, const std::string& text,
                                  CMessageSink& sink) {
    // There is no move aside here, because reading a blacklist never marks it damaged.
    if (RefuseUnreadable(path, sink))
        return false;
    std::string error;
    if (!m_written.Write(path, text, error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}
