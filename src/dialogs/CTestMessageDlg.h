#pragma once

#include <QDialog>

#include "forms/CSpamDryRun.h"

class CFilterEngine;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Test a message": what the spam check would decide about a header, with
// the rules and settings as they are now. The header is the selected
// message's (its stored values) or one the user pastes; nothing changes,
// hit counts included.
class CTestMessageDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTestMessageDlg(const CFilterEngine& engine, QWidget* parent = nullptr);

    // Puts a header and the message's size into the boxes; `source` says
    // where they came from.
    void SetMessage(const std::string& header, std::uint32_t size, const QString& source);
    // Runs the check on the boxes' header and size; false (with the reason
    // shown) when the size is not a whole number.
    bool RunTest();
    const CSpamDryRun::CResult& Result() const { return m_result; }

    QPlainTextEdit* HeaderBox() const { return m_pHeader; }
    QLineEdit* SizeBox() const { return m_pSize; }
    QLabel* VerdictLabel() const { return m_pVerdict; }
    QLabel* ReasonLabel() const { return m_pReason; }
    QLabel* DecidedByLabel() const { return m_pDecidedBy; }

private:
    const CFilterEngine& m_engine;
    CSpamDryRun::CResult m_result;
    std::string m_strHeader; // the given header's bytes while the box is untouched
    QLabel* m_pSource = nullptr;
    QPlainTextEdit* m_pHeader = nullptr;
    QLineEdit* m_pSize = nullptr;
    QLabel* m_pVerdict = nullptr;
    QLabel* m_pReason = nullptr;
    QLabel* m_pDecidedBy = nullptr;
};
