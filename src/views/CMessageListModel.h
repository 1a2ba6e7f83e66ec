#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CMailImages.h"

class CAccountList;
class CMessageInfo;
class CPopAccounts;

// The e-mail list's rows: row r is always message r of the shown mailbox.
// The model reads the records where they are; it copies nothing but, for the
// few header values that need it, their decoded text, and a small snapshot
// per row by which a refresh tells which rows changed.
//
// Given the account list, the model looks up its mailbox and each record
// there before it reads them, so an account or record removed behind its
// back (by a dialog, while the list still shows it) is never touched: its
// rows read as empty until the next fill.
class CMessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Type, Attachments, From, To, Subject, QueryReason, Date, Size, ReplyTo, Count };
    // A list cell shows at most this many characters of a header value.
    static constexpr int kMaxCellLength = 1000;

    explicit CMessageListModel(QObject* parent = nullptr);
    // The list the shown mailbox belongs to; without one nothing is checked.
    void SetAccountList(const CAccountList* accounts) { m_pAccounts = accounts; }

    static QString ColumnTitle(int column);
    // The state image of a row: the red cross over the question mark over
    // the opened envelope over the closed one.
    static CMailImages::State StateImage(std::uint32_t flags);
    // The image of a cell; none for a cell without one.
    static std::optional<CMailImages::State> CellImage(const CMessageInfo& message, int column);
    // The stored bytes a text cell shows ("" for the icon columns).
    static std::string_view StoredText(const CMessageInfo& message, int column,
                                       std::string& scratch);

    // Shows the records of that account (nullptr: none), from scratch.
    void SetMailbox(const CPopAccounts* account);
    const CPopAccounts* Mailbox() const { return m_pAccount; }
    // Compares the shown mailbox with what is listed and tells the views
    // only about rows that changed: rows appended at the end are inserted,
    // changed rows are announced; any other change (a record removed or
    // replaced) shows the mailbox from scratch. Returns the number of rows
    // announced, inserted or, for a full reset, the new row count; 0 when
    // nothing changed.
    int Refresh();
    // Rereads one row (its flags or values changed).
    void RefreshRow(int row);

    // Takes the flags of the shown mailbox's rows as the records hold them
    // now (the seen marking changed them) and repaints the rows whose state
    // image changed, which it returns (a queried or marked message keeps
    // its image). Another account changes nothing.
    std::vector<int> TakeFlags(const CPopAccounts& account);

    // The text a cell shows, as UTF-8 bytes: decoded header values, the size
    // in decimal. Empty for the icon columns. The sort compares these.
    std::string_view SortText(int row, int column) const;
    // The number of a cell's image, by which it sorts; -1 without one.
    int SortImage(int row, int column) const;
    // The list's comparison of two rows in one column: by text, byte by
    // byte, when either has text, else by image number.
    bool LessThan(int left, int right, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The record listed in that row (nullptr outside the list).
    const CMessageInfo* RecordAt(int row) const { return MessageOf(row); }
    // The full text of a cell (for the cut-off tooltip), capped for sanity.
    QString FullText(int row, int column) const;
    // Bytes the model holds beyond the records (decoded texts and snapshots).
    std::size_t OwnBytes() const;

private:
    struct CRow {
        const CMessageInfo* pMessage = nullptr;
        std::uint32_t dwFlags = 0;
        std::uint64_t nHash = 0;
        // Decoded UTF-8 of the header values that need it (bit n of the mask
        // for slot n of DecodedSlot), only for a row that has one.
        std::uint8_t nDecodedMask = 0;
        std::unique_ptr<std::string[]> pDecoded;
    };
    static std::uint64_t HashOf(const CMessageInfo& message);
    // The decoded-text slot of a header column, -1 for the others.
    static int DecodedSlot(int column);
    void FillRow(CRow& row, const CMessageInfo& message) const;
    const CMessageInfo* MessageOf(int row) const;

    // The shown mailbox while it is still in the account list.
    const CPopAccounts* LiveAccount() const;

    const CAccountList* m_pAccounts = nullptr;
    const CPopAccounts* m_pAccount = nullptr;
    std::vector<CRow> m_arrRows;
    mutable std::string m_strSizeScratch;
};
