#include "CFilterFiles.h"

#include "CBlacklistText.h"
#include "CRuleFile.h"
#include "records/CMessageSink.h"
#include "records/CSafeFile.h"

namespace {
const char* const kLeftAlone =
    "the file could not be read, so it is left alone and not saved over until Tarnwick "
    "starts again with the file readable";
} // namespace

bool CFilterFiles::LoadRuleList(const std::string& path, CRuleList& list, bool keepHits,
                                CMessageSink& sink) {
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
        m_setDamaged.insert(path);
        sink.ShowFileError(path, "The file is damaged: " + error + ".");
        return false;
    }
    m_setDamaged.erase(path);
    m_written.NoteRead(path, bytes);
    return true;
}

bool CFilterFiles::RefuseUnreadable(const std::string& path, CMessageSink& sink) {
    if (m_setUnreadable.count(path) == 0)
        return false;
    // Shown once: every check saves, and the load has said why.
    if (m_setRefusalShown.insert(path).second)
        sink.ShowFileError(path, std::string("not saved: ") + kLeftAlone);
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
    if (RefuseUnreadable(path, sink) || !MoveAsideIfDamaged(path, sink))
        return false;
    std::string error;
    if (!m_written.Write(path, CRuleFile::Bytes(list), error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}

std::string CFilterFiles::ReadBlacklist(const std::string& path, CMessageSink& sink) {
    m_setUnreadable.erase(path);
    if (CSafeFile::IsMissing(path))
        return {};
    std::string bytes;
    std::string error;
    if (!CSafeFile::Read(path, bytes, error)) {
        m_setUnreadable.insert(path);
        sink.ShowFileError(path, error + "; " + kLeftAlone);
        return {};
    }
    m_written.NoteRead(path, bytes);
    return CBlacklistText::Decode(bytes);
}

bool CFilterFiles::WriteBlacklist(const std::string& path, const std::string& text,
                                  CMessageSink& sink) {
    if (RefuseUnreadable(path, sink))
        return false;
    std::string error;
    if (!m_written.Write(path, text, error)) {
        sink.ShowFileError(path, error);
        return false;
    }
    return true;
}
