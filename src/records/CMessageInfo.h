#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CArchiveReader;
class CArchiveWriter;

// State flags of a message record (CMessageInfo::m_dwFlags).
inline constexpr std::uint32_t MI_UNCONFIRMED = 0x01;       // not yet found by the running check
inline constexpr std::uint32_t MI_SEEN = 0x02;              // the user has had it in the list
inline constexpr std::uint32_t MI_ATTACHMENT = 0x04;        // the header shows an attachment
inline constexpr std::uint32_t MI_DISPLAY_REQUESTED = 0x08; // next check downloads the text
inline constexpr std::uint32_t MI_DELETE = 0x10;            // next check deletes it on the server
inline constexpr std::uint32_t MI_QUERY = 0x20;             // the spam checks queried it
inline constexpr std::uint32_t MI_NO_AUTO_DOWNLOAD = 0x40;  // not downloaded: DownloadAlways off
inline constexpr std::uint32_t MI_TOO_BIG = 0x80; // not downloaded: at or above AbortLimit
// What a download of the text on request clears; every other bit stays.
inline constexpr std::uint32_t MI_CLEARED_BY_DOWNLOAD =
    MI_DISPLAY_REQUESTED | MI_NO_AUTO_DOWNLOAD | MI_TOO_BIG;

// One message waiting on a server, as the last check saw it: the five header
// values (stored as the header lookup returned them, never decoded), the size
// the server listed, the downloaded text, the query reason and the flags.
class CMessageInfo {
public:
    static constexpr const char* kClassName = "CMessageInfo";

    const std::string& GetTo() const { return m_strTo; }
    void SetTo(std::string text) { m_strTo = std::move(text); }
    const std::string& GetFrom() const { return m_strFrom; }
    void SetFrom(std::string text) { m_strFrom = std::move(text); }
    const std::string& GetDate() const { return m_strDate; }
    void SetDate(std::string text) { m_strDate = std::move(text); }
    const std::string& GetSubject() const { return m_strSubject; }
    void SetSubject(std::string text) { m_strSubject = std::move(text); }
    const std::string& GetReplyTo() const { return m_strReplyTo; }
    void SetReplyTo(std::string text) { m_strReplyTo = std::move(text); }
    const std::string& GetText() const { return m_strText; }
    void SetText(std::string text) { m_strText = std::move(text); }
    const std::string& GetQueryReason() const { return m_strQueryReason; }
    void SetQueryReason(std::string text) { m_strQueryReason = std::move(text); }
    // The second reserved text field: stored and loaded, never used.
    const std::string& GetReserved2() const { return m_strReserved2; }
    void SetReserved2(std::string text) { m_strReserved2 = std::move(text); }

    // The server's unique ids of the messages this record stands for, kept in
    // the first reserved text field: blank-separated, in the order the
    // server listed them. A unique id is 1 to 70 printable characters without
    // blanks, so the list reads back unchanged; "" for a record of an older
    // file or a server without unique ids.
    const std::string& GetUidList() const { return m_strReserved1; }
    void SetUidList(std::string list) { m_strReserved1 = std::move(list); }
    bool HoldsUid(std::string_view uid) const;
    // Appends `uid` unless the list holds it.
    void AddUid(std::string_view uid);
    // Calls `visit` with each id of the list, in order.
    template <typename Visit> void ForEachUid(Visit visit) const {
        std::size_t pos = 0;
        while (pos < m_strReserved1.size()) {
            std::size_t end = m_strReserved1.find(' ', pos);
            if (end == std::string::npos)
                end = m_strReserved1.size();
            if (end > pos)
                visit(std::string_view(m_strReserved1).substr(pos, end - pos));
            pos = end + 1;
        }
    }

    bool HasFlag(std::uint32_t flag) const { return (m_dwFlags & flag) != 0; }

    // The object tag and the fields in file order (the flags follow the size).
    void Store(CArchiveWriter& writer) const;
    // Reads what Store wrote; false when the archive is short or damaged
    // (the reader's Error() says why), the record then holds partial values.
    bool Load(CArchiveReader& reader);

    // The fewest bytes a stored record can take after the first one: a
    // two-byte tag, nine empty strings and three 32-bit values. Used to tell
    // whether a record count can be true for the bytes left.
    static constexpr std::size_t kMinStoredSize = 2 + 9 + 3 * 4;

    std::int32_t m_nSize = 0;      // bytes, as the server listed it
    std::int32_t m_nReserved3 = 0; // stored and loaded, never used
    std::uint32_t m_dwFlags = 0;   // MI_* bits

private:
    std::string m_strTo;
    std::string m_strFrom;
    std::string m_strDate;
    std::string m_strSubject;
    std::string m_strReplyTo;
    std::string m_strText;        // whole message or body only, "" when never downloaded
    std::string m_strQueryReason; // "" unless the spam checks queried it
    std::string m_strReserved1;   // the unique id list (GetUidList)
    std::string m_strReserved2;
};
