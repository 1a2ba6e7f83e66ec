#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CArchiveReader;
class CArchiveWriter;
class CStoredTexts;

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
//
// The nine texts live one after another in a single block with an end offset
// each: a record takes little more memory than its bytes in the data file,
// and loading one costs one allocation, not nine. A view a getter returns
// stays valid until the record's next Set call, KeepTextIn (which a save
// that writes the data file calls on every record), a GetText that brings
// the text in, or the record's end.
//
// The downloaded text, most of a record's bytes, of a record loaded from the
// data file stays in that file (CStoredTexts) until it is asked for: the
// record keeps only where it lies. A text set by a check lives in memory
// until a save writes it to the file, and so does every text of a record
// loaded from bytes in memory.
class CMessageInfo {
public:
    static constexpr const char* kClassName = "CMessageInfo";

    std::string_view GetTo() const { return Field(kTo); }
    void SetTo(std::string_view text) { SetField(kTo, text); }
    std::string_view GetFrom() const { return Field(kFrom); }
    void SetFrom(std::string_view text) { SetField(kFrom, text); }
    std::string_view GetDate() const { return Field(kDate); }
    void SetDate(std::string_view text) { SetField(kDate, text); }
    std::string_view GetSubject() const { return Field(kSubject); }
    void SetSubject(std::string_view text) { SetField(kSubject, text); }
    std::string_view GetReplyTo() const { return Field(kReplyTo); }
    void SetReplyTo(std::string_view text) { SetField(kReplyTo, text); }
    // The downloaded text. One kept in the data file is read from it; false
    // with a one-line reason when it cannot be read (the file was cut or
    // changed by another program), `text` then empty.
    bool ReadText(std::string& text, std::string& error) const;
    // As ReadText, but a text kept in the file is read into the record and
    // stays in memory from then on (the views of the record's other texts
    // end then); "" when it cannot be read.
    std::string_view GetText() const;
    void SetText(std::string_view text);
    // The text's length, wherever it is kept, and whether it is in the file.
    std::size_t TextLength() const { return m_pStored ? m_nStoredLength : Field(kText).size(); }
    bool TextInFile() const { return m_pStored != nullptr; }
    // From now on the text is the `TextLength()` bytes at `offset` in
    // `texts`, which hold exactly the text the record has now (a save that
    // wrote them there says so); its copy in memory is let go.
    void KeepTextIn(const std::shared_ptr<const CStoredTexts>& texts, std::uint64_t offset);
    std::string_view GetQueryReason() const { return Field(kQueryReason); }
    void SetQueryReason(std::string_view text) { SetField(kQueryReason, text); }
    // The second reserved text field: stored and loaded, never used.
    std::string_view GetReserved2() const { return Field(kReserved2); }
    void SetReserved2(std::string_view text) { SetField(kReserved2, text); }

    // The server's unique ids of the messages this record stands for, kept in
    // the first reserved text field: blank-separated, in the order the
    // server listed them. A unique id is 1 to 70 printable characters without
    // blanks, so the list reads back unchanged; "" for a record of an older
    // file or a server without unique ids.
    std::string_view GetUidList() const { return Field(kUidList); }
    void SetUidList(std::string_view list) { SetField(kUidList, list); }
    bool HoldsUid(std::string_view uid) const;
    // Appends `uid` unless the list holds it.
    void AddUid(std::string_view uid);
    // Calls `visit` with each id of the list, in order.
    template <typename Visit> void ForEachUid(Visit visit) const {
        const std::string_view list = GetUidList();
        std::size_t pos = 0;
        while (pos < list.size()) {
            std::size_t end = list.find(' ', pos);
            if (end == std::string_view::npos)
                end = list.size();
            if (end > pos)
                visit(list.substr(pos, end - pos));
            pos = end + 1;
        }
    }

    bool HasFlag(std::uint32_t flag) const { return (m_dwFlags & flag) != 0; }

    // The object tag and the fields in file order (the flags follow the size).
    // Returns where the text's bytes begin in the archive.
    std::uint64_t Store(CArchiveWriter& writer) const;
    // Reads what Store wrote; false when the archive is short or damaged
    // (the reader's Error() says why), the record then holds partial values.
    // Given the file the reader reads (`texts`), the text is not read but
    // skipped, and the record keeps where it lies in that file.
    bool Load(CArchiveReader& reader, const std::shared_ptr<const CStoredTexts>& texts = nullptr);

    // The fewest bytes a stored record can take after the first one: a
    // two-byte tag, nine empty strings and three 32-bit values. Used to tell
    // whether a record count can be true for the bytes left.
    static constexpr std::size_t kMinStoredSize = 2 + 9 + 3 * 4;

    std::int32_t m_nSize = 0;      // bytes, as the server listed it
    std::int32_t m_nReserved3 = 0; // stored and loaded, never used
    std::uint32_t m_dwFlags = 0;   // MI_* bits

private:
    // The texts in file order, which is also their order in the block.
    enum Field : std::size_t {
        kTo,
        kFrom,
        kDate,
        kSubject,
        kReplyTo,
        kText,
        kQueryReason,
        kUidList,
        kReserved2,
        kFieldCount
    };
    std::string_view Field(std::size_t field) const {
        const std::uint32_t begin = field == 0 ? 0 : m_arrEnds[field - 1];
        return std::string_view(m_strTexts).substr(begin, m_arrEnds[field] - begin);
    }
    // Const for GetText, which may bring the text in; it changes only the
    // mutable block.
    void SetField(std::size_t field, std::string_view text) const;

    // Drops a text kept in the file (the text field in the block is empty
    // then).
    void ForgetStored() const {
        m_pStored.reset();
        m_nStoredLength = 0;
        m_nStoredAt = 0;
    }

    // Mutable: GetText may bring a text kept in the file into the block.
    mutable std::string m_strTexts;
    mutable std::array<std::uint32_t, kFieldCount> m_arrEnds{};
    mutable std::uint32_t m_nStoredLength = 0;
    mutable std::uint64_t m_nStoredAt = 0;
    mutable std::shared_ptr<const CStoredTexts> m_pStored;
};
