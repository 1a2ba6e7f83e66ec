#pragma once

#include <QWidget>

#include <string>

#include "CMessagePrinter.h"

class CMessageInfo;
class QPlainTextEdit;
class QPrinter;
class QToolButton;

// The message bar's content: the text of the message selected in the e-mail
// list, read-only, or a notice why there is none; with the header values of
// the shown message kept for printing. A message text is shown readable
// (decoded; see CReadableText) unless "Show source" is on, which shows it as
// stored. Save and Print take what the text box shows.
class CMessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTooBigNotice =
        "Message text too big for automatic download - Use Display Message to View";
    static constexpr const char* kNoDownloadNotice =
        "Automatic message download disabled - Use Display Message to View";
    // Shown with the reason when the stored text cannot be read back from the
    // data file (another program cut or changed it).
    static constexpr const char* kUnreadableNotice =
        "The stored text of this message could not be read from the data file: ";

    explicit CMessageBar(QWidget* parent = nullptr);

    // The notice of a message without text: too big over download disabled,
    // nullptr when neither flag is set.
    static const char* NoticeFor(const CMessageInfo& message);

    // Shows the message's notice or text and keeps its header values.
    void ShowMessage(const CMessageInfo& message);
    // Empties the text box and the kept header values; the notice flag stays.
    void ClearBar();
    bool NoticeShown() const { return m_bNotice; }
    bool IsEmpty() const;
    bool HasSelection() const;
    QString ShownText() const;
    QPlainTextEdit* TextBox() const { return m_pText; }
    void SetShowSource(bool source);
    bool ShowsSource() const { return m_bSource; }
    // The kept header values, decoded for people.
    CMessagePrinter::CHeader Header() const;

    // The rules of the File and Edit commands while the e-mail list is shown.
    bool CanSave() const { return !IsEmpty(); }
    bool CanPrint() const { return !m_bNotice && !IsEmpty(); }
    bool CanCopy() const { return HasSelection(); }
    bool CanSelectAll() const { return !m_bNotice && !IsEmpty(); }
    void Copy();
    void SelectAll();

    // Writes the shown text, each line feed as CR LF. False with the reason
    // when the file cannot be written (nothing is written then).
    bool SaveTo(const QString& path, QString* error) const;
    // The Save command: the save dialog ("Message", .txt, confirmation
    // before overwriting), then SaveTo; a failure is shown in a message box.
    void Save();
    // The Print command: the print dialog (no page range; the printers and
    // printing to a PDF file as the dialog offers them; the selection choice
    // preset when part of the text is selected), then PrintTo. A print that
    // cannot start (no printer, a file that cannot be written) is shown in a
    // message box.
    void Print();
    // PrintTo, and a message box with PrintFailureText when nothing could
    // be printed; true when a page was printed.
    bool PrintAndReport(QPrinter& printer, bool selectionOnly);
    static QString PrintFailureText(const QPrinter& printer);
    // Prints the header lines and the whole text, or only the selected part.
    int PrintTo(QPrinter& printer, bool selectionOnly) const;

    // Tests answer the save dialog in advance: the next Save takes this
    // path ("" cancels) instead of asking.
    static void AnswerSaveDialog(const QString& path);
    // Where the save dialog starts: Message.txt in the user's documents
    // folder (the home folder when there is none).
    static QString DefaultSavePath();

private:
    void ShowStored();

    QPlainTextEdit* m_pText = nullptr;
    QToolButton* m_pSource = nullptr;
    bool m_bNotice = false;
    bool m_bSource = false;
    std::string m_strStored; // the shown message's stored text
    std::string m_strFrom;
    std::string m_strTo;
    std::string m_strSubject;
    std::string m_strDate;
    static inline bool s_bAnswered = false;
    static inline QString s_strAnswer;
};
