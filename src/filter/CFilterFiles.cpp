#include "CFilterFiles.h"

#include "CBlacklistText.h"
#include "CFilterNames.h"
#include "CRuleFile.h"
#include "records/CMessageSink.h"
#include "records/CSafeFile.h"

std::string CFilterFiles::RuleFilePath(const std::string& dataFolder, const std::string& baseName) {
    return dataFolder + baseName + ".flt";
}

bool CFilterFiles::LoadFilters(const std::string& dataFolder, const CLists& lists,
                               std::string& blacklist, bool keepHits, CMessageSink& sink) {
    bool ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Subject)),
                           lists.subject, keepHits, sink);
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Sender)),
                      lists.sender, keepHits, sink) &&
         ok;
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Header)),
                      lists.header, keepHits, sink) &&
         ok;
    ok = LoadRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Friends)),
                      lists.friends, keepHits, sink) &&
         ok;
    blacklist = ReadBlacklist(dataFolder + kBlacklistFile);
    return ok;
}

bool CFilterFiles::SaveFilters(const std::string& dataFolder, const CLists& lists,
                               const std::string& blacklist, CMessageSink& sink) {
    bool ok = SaveRuleList(RuleFilePath(dataFolder, CFilterNames::BaseName(FilterList::Subject)),
                           lists.subject, sink);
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
    if (!CSafeFile::Exists(path))
        return true;
    std::string bytes;
    std::string error;
    if (!CSafeFile::Read(path, bytes, error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    if (!CRuleFile::Parse(bytes, list, keepHits, error)) {
        m_setDamaged.insert(path);
        sink.ShowFileError(path, "The file is damaged: " + error + ".");
        return false;
    }
    m_setDamaged.erase(path);
    m_written.NoteRead(path, bytes);
    return true;
}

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
    if (!MoveAsideIfDamaged(path, sink))
        return false;
    std::string error;
    if (!m_written.Write(path, CRuleFile::Bytes(list), error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}

std::string CFilterFiles::ReadBlacklist(const std::string& path) {
    std::string bytes;
    std::string error;
    if (!CSafeFile::Read(path, bytes, error))
        return {};
    m_written.NoteRead(path, bytes);
    return CBlacklistText::Decode(bytes);
}

bool CFilterFiles::WriteBlacklist(const std::string& path, const std::string& text,
                                  CMessageSink& sink) {
    std::string error;
    if (!m_written.Write(path, text, error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}
