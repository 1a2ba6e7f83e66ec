/*
 * Serves one mailbox's messages to Qt views straight from the account's records, keeping per row a
 * record pointer, a snapshot of the flags, a hash of the values and, where needed, decoded text.
 * FillRow writes that cache; SetMailbox, Refresh and RefreshRow call it together with the signals
 * Qt expects, while TakeFlags updates the flags alone. Reading and sorting go through MessageOf,
 * which checks the row's pointer against the live account before handing it out. Flags and sizes
 * are read live, but decoded text stays as it was until the row is filled again.
 */
#include "CMessageListModel.h"

#include <charconv>
#include <functional>

#include "CMailImages.h"
#include "records/CAccountList.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "text/CReadableText.h"

namespace {

// One more than the highest number DecodedSlot returns, and the length of a row's pDecoded array.
// The slots are also bits of the 8-bit nDecodedMask, which leaves room for two more.
constexpr int kSlots = 6;
// A tooltip shows at most this much of a value.
constexpr int kMaxTipLength = 4000;

// Writes the size in decimal into the caller's buffer without allocating. The longest value,
// -2147483648, takes 11 characters, so 16 are enough and the result needs no error check. The view
// is valid as long as the buffer is.
std::string_view SizeText(std::int32_t size, char (&buffer)[16]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

} // namespace

CMessageListModel::CMessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString CMessageListModel::ColumnTitle(int column) {
    // Indexed by Column, so the titles have to stay in the order of the enum.
    static const char* const titles[Count] = {
        "Type", "Attachments", "From", "To", "Subject", "Query Reason", "Date", "Size", "Reply To"};
    return column >= 0 && column < Count ? QString(titles[column]) : QString();
}

// The order of the tests is the priority: a message with both MI_SEEN and MI_DELETE gets Deleted.
// TakeFlags relies on this to tell whether a flag change is visible.
CMailImages::State CMessageListModel::StateImage(std::uint32_t flags) {
    if (flags & MI_DELETE)
        return CMailImages::State::Deleted;
    if (flags & MI_QUERY)
        return CMailImages::State::Queried;
    if (flags & MI_SEEN)
        return CMailImages::State::SeenMessage;
    return CMailImages::State::NewMessage;
}

std::optional<CMailImages::State> CMessageListModel::CellImage(const CMessageInfo& message,
                                                               int column) {
    if (column == Type)
        return StateImage(message.m_dwFlags);
    if (column == Attachments && message.HasFlag(MI_ATTACHMENT))
        return CMailImages::State::Paperclip;
    return std::nullopt;
}

// Size has no slot although it shows text, because its digits are made from a number and need no
// decoding. FillRow, SortText and data share this mapping, so a slot must mean the same column in
// the three.
int CMessageListModel::DecodedSlot(int column) {
    switch (column) {
    case From:
        return 0;
    case To:
        return 1;
    case Subject:
        return 2;
    case QueryReason:
        return 3;
    case Date:
        return 4;
    case ReplyTo:
        return 5;
    default:
        return -1;
    }
}

std::string_view CMessageListModel::StoredText(const CMessageInfo& message, int column,
                                               std::string& scratch) {
    switch (column) {
    case From:
        return message.GetFrom();
    case To:
        return message.GetTo();
    case Subject:
        return message.GetSubject();
    case QueryReason:
        return message.GetQueryReason();
    case Date:
        return message.GetDate();
    case Size:
        // The size is not stored as text, so its digits go into the caller's string and the view
        // points there. It is valid until scratch changes or goes away.
        scratch = std::to_string(message.m_nSize);
        return scratch;
    case ReplyTo:
        return message.GetReplyTo();
    default:
        return {};
    }
}

std::uint64_t CMessageListModel::HashOf(const CMessageInfo& message) {
    // Going through the unsigned 32-bit type keeps a negative size from filling the upper half of
    // the hash with ones.
    std::uint64_t hash = static_cast<std::uint32_t>(message.m_nSize);
    const std::hash<std::string_view> h;
    // Multiplying before mixing in the next value makes the order count, so swapped sender and
    // recipient normally give another hash. The flags are left out because Refresh compares them
    // separately.
    for (const std::string_view text :
         {message.GetFrom(), message.GetTo(), message.GetSubject(), message.GetQueryReason(),
          message.GetDate(), message.GetReplyTo()})
        hash = hash * 1099511628211ULL ^ h(text);
    return hash;
}

void CMessageListModel::FillRow(CRow& row, const CMessageInfo& message) const {
    row.pMessage = &message;
    row.dwFlags = message.m_dwFlags;
    row.nHash = HashOf(message);
    // Matters when a row is refilled: with the old mask, a subject that no longer needs decoding
    // would still be read from its slot.
    row.nDecodedMask = 0;
    row.pDecoded.reset();
    std::string scratch;
    for (int column = From; column < Count; ++column) {
        const int slot = DecodedSlot(column);
        if (slot < 0)
            continue;
        const std::string_view stored = StoredText(message, column, scratch);
        // Plain text of up to kMaxCellLength bytes stays in the record and is read from there.
        // Longer plain text gets a slot too, because it has to be cut: 1000 bytes stay, 1001 are
        // shortened.
        if (!CReadableText::NeedsDecoding(stored) && stored.size() <= kMaxCellLength)
            continue;
        // Allocated on the first value that needs it, so a row with plain, short headers carries
        // just a null pointer.
        if (!row.pDecoded)
            row.pDecoded = std::make_unique<std::string[]>(kSlots);
        row.pDecoded[slot] = CReadableText::ShortHeaderValue(stored, kMaxCellLength);
        row.nDecodedMask |= static_cast<std::uint8_t>(1u << slot);
    }
}

void CMessageListModel::SetMailbox(const CPopAccounts* account) {
    beginResetModel();
    m_pAccount = account;
    m_arrRows.clear();
    if (account) {
        m_arrRows.resize(static_cast<std::size_t>(account->MessageCount()));
        for (int i = 0; i < account->MessageCount(); ++i)
            FillRow(m_arrRows[static_cast<std::size_t>(i)], *account->MessageAt(i));
    }
    endResetModel();
}

// Compares addresses without following m_pAccount, which may point to an account that is already
// gone. Without an account list it returns m_pAccount unchecked.
const CPopAccounts* CMessageListModel::LiveAccount() const {
    if (!m_pAccount || !m_pAccounts)
        return m_pAccount;
    for (int i = 0; i < m_pAccounts->Count(); ++i)
        if (m_pAccounts->AccountAt(i) == m_pAccount)
            return m_pAccount;
    return nullptr;
}

int CMessageListModel::Refresh() {
    if (!m_pAccount)
        return 0;
    if (!LiveAccount()) {
        SetMailbox(nullptr);
        return 0;
    }
    const int listed = static_cast<int>(m_arrRows.size());
    const int count = m_pAccount->MessageCount();
    // The rows can be kept if the listed records still stand at their places and at most new ones
    // follow. Three listed and five now, with the same first three, is a prefix; one removed from
    // the middle is not. The listed pointers are compared, not followed, since their records may
    // no longer exist.
    bool prefix = count >= listed;
    for (int i = 0; prefix && i < listed; ++i)
        prefix = m_pAccount->MessageAt(i) == m_arrRows[static_cast<std::size_t>(i)].pMessage;
    if (!prefix) {
        SetMailbox(m_pAccount);
        return count;
    }
    int touched = 0;
    for (int i = 0; i < listed; ++i) {
        CRow& row = m_arrRows[static_cast<std::size_t>(i)];
        const CMessageInfo& message = *m_pAccount->MessageAt(i);
        if (row.dwFlags == message.m_dwFlags && row.nHash == HashOf(message))
            continue;
        FillRow(row, message);
        emit dataChanged(index(i, 0), index(i, Count - 1));
        ++touched;
    }
    if (count > listed) {
        // The insertion has to be announced before the vector grows, with the first and last new
        // row: 3 listed and 5 now gives rows 3 to 4 and adds 2 to the result.
        beginInsertRows(QModelIndex(), listed, count - 1);
        m_arrRows.resize(static_cast<std::size_t>(count));
        for (int i = listed; i < count; ++i)
            FillRow(m_arrRows[static_cast<std::size_t>(i)], *m_pAccount->MessageAt(i));
        endInsertRows();
        touched += count - listed;
    }
    return touched;
}

void CMessageListModel::RefreshRow(int row) {
    const CMessageInfo* message = MessageOf(row);
    if (!message)
        return;
    FillRow(m_arrRows[static_cast<std::size_t>(row)], *message);
    emit dataChanged(index(row, 0), index(row, Count - 1));
}

std::vector<int> CMessageListModel::TakeFlags(const CPopAccounts& account) {
    std::vector<int> changed;
    if (&account != m_pAccount)
        return changed;
    for (int i = 0; i < static_cast<int>(m_arrRows.size()); ++i) {
        CRow& row = m_arrRows[static_cast<std::size_t>(i)];
        // The pointer test comes first, so a row whose record was removed or moved is skipped
        // before its flags are read.
        if (row.pMessage != account.MessageAt(i) || row.dwFlags == row.pMessage->m_dwFlags)
            continue;
        const CMailImages::State before = StateImage(row.dwFlags);
        // Updated even if the image stays the same; otherwise the next Refresh would take the row
        // for changed and fill it again.
        row.dwFlags = row.pMessage->m_dwFlags;
        if (StateImage(row.dwFlags) != before) {
            changed.push_back(i);
            emit dataChanged(index(i, Type), index(i, Type));
        }
    }
    return changed;
}

const CMessageInfo* CMessageListModel::MessageOf(int row) const {
    if (row < 0 || row >= static_cast<int>(m_arrRows.size()))
        return nullptr;
    const CMessageInfo* message = m_arrRows[static_cast<std::size_t>(row)].pMessage;
    if (!m_pAccounts)
        return message;
    // The record is returned if the account still holds it at this same index. After a removal,
    // rows whose records moved up fail this test until Refresh lists them again.
    const CPopAccounts* account = LiveAccount();
    return account && account->MessageAt(row) == message ? message : nullptr;
}

std::string_view CMessageListModel::SortText(int row, int column) const {
    const CMessageInfo* message = MessageOf(row);
    if (!message || column == Size)
        return {};
    const CRow& entry = m_arrRows[static_cast<std::size_t>(row)];
    const int slot = DecodedSlot(column);
    if (slot < 0)
        return {};
    if (entry.nDecodedMask & (1u << slot))
        return entry.pDecoded[slot];
    // Size has returned above, so StoredText leaves this string untouched and the returned view
    // does not point into it.
    std::string scratch;
    return StoredText(*message, column, scratch);
}

int CMessageListModel::SortImage(int row, int column) const {
    const CMessageInfo* message = MessageOf(row);
    const std::optional<CMailImages::State> image =
        message ? CellImage(*message, column) : std::nullopt;
    return image ? static_cast<int>(*image) : -1;
}

bool CMessageListModel::LessThan(int left, int right, int column) const {
    std::string_view a;
    std::string_view b;
    char bufferA[16];
    char bufferB[16];
    if (column == Size) {
        const CMessageInfo* ma = MessageOf(left);
        const CMessageInfo* mb = MessageOf(right);
        // If either record is gone, the rows count as equal in both directions.
        if (!ma || !mb)
            return false;
        a = SizeText(ma->m_nSize, bufferA);
        b = SizeText(mb->m_nSize, bufferB);
    } else {
        a = SortText(left, column);
        b = SortText(right, column);
    }
    // Sizes compare as digits, so 1000 comes before 999. An empty text sorts before a non-empty
    // one, and the image numbers decide when both are empty, as in the icon columns.
    if (!a.empty() || !b.empty())
        return a < b; // byte by byte: std::string_view compares as unsigned char
    return SortImage(left, column) < SortImage(right, column);
}

int CMessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_arrRows.size());
}

int CMessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant CMessageListModel::data(const QModelIndex& index, int role) const {
    const CMessageInfo* message = MessageOf(index.row());
    if (!message)
        return {};
    const int column = index.column();
    if (role == Qt::DecorationRole) {
        const std::optional<CMailImages::State> image = CellImage(*message, column);
        return image ? QVariant(CMailImages::StateImage(*image)) : QVariant();
    }
    if (role == Qt::DisplayRole) {
        if (column == Size)
            return QString::number(message->m_nSize);
        const std::string_view text = SortText(index.row(), column);
        const CRow& row = m_arrRows[static_cast<std::size_t>(index.row())];
        // Text from a slot is UTF-8. Text read from the record had nothing to decode when the row
        // was filled, so it is ASCII and converting it byte for byte is exact.
        const int slot = DecodedSlot(column);
        if (slot >= 0 && (row.nDecodedMask & (1u << slot)))
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (role == Qt::TextAlignmentRole && column == Size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QString CMessageListModel::FullText(int row, int column) const {
    const CMessageInfo* message = MessageOf(row);
    if (!message)
        return {};
    // Decodes the stored value anew, since the text in a slot is already cut to kMaxCellLength and
    // a tooltip may show more.
    std::string scratch;
    return QString::fromStdString(
        CReadableText::ShortHeaderValue(StoredText(*message, column, scratch), kMaxTipLength));
}

QVariant CMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= Count)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The two icon columns show their picture instead of their title.
        return section <= Attachments ? QVariant() : QVariant(ColumnTitle(section));
    case Qt::DecorationRole:
        if (section == Type)
            return CMailImages::StateImage(CMailImages::State::NewMessage);
        if (section == Attachments)
            return CMailImages::StateImage(CMailImages::State::Paperclip);
        return {};
    case Qt::ToolTipRole:
        return QString("Sort by: %1").arg(ColumnTitle(section));
    case Qt::AccessibleTextRole:
        return ColumnTitle(section);
    default:
        return {};
    }
}

Qt::ItemFlags CMessageListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

std::size_t CMessageListModel::OwnBytes() const {
    std::size_t bytes = m_arrRows.capacity() * sizeof(CRow);
    for (const CRow& row : m_arrRows) {
        if (!row.pDecoded)
            continue;
        bytes += kSlots * sizeof(std::string);
        // The string objects are counted just above. One with a capacity over 15 also adds its
        // buffer and the terminating zero: a capacity of 40 adds 41 bytes.
        for (int slot = 0; slot < kSlots; ++slot)
            if (row.pDecoded[slot].capacity() > 15)
                bytes += row.pDecoded[slot].capacity() + 1;
    }
    return bytes;
}
