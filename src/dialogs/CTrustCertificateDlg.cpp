/*
 * Lets the user accept a server certificate that a check refused, and records that trust. Offer is
 * the whole path: it finds the refusal, shows it in the dialog and, on acceptance, hands the shown
 * fingerprint to CCertificateTrust. The dialog itself stores nothing, so code that opens it
 * directly must act on the Accepted result. Its value labels are kept in a list from which
 * RowTexts reads them back.
 */
#include "CTrustCertificateDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "check/CCertificateTrust.h"
#include "guikit/CMessageBox.h"
#include "guikit/CText.h"
#include "pop3/CPop3Connection.h"

// `refused` is needed only while the constructor runs, as its texts are copied into labels.
CTrustCertificateDlg::CTrustCertificateDlg(const CTlsOutcome& refused, const std::string& host,
                                           int port, QWidget* parent)
    : QDialog(parent) {
    setObjectName("trustCertificate");
    setWindowTitle("Server Certificate - Tarnwick");
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
    // Keeps the icon level with the first line when a long reason wraps over several.
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* reason =
        new QLabel(Text::FromBytes(CPop3Connection::TlsFailureText(refused, host)), this);
    // The reason and every row below quote the server's certificate: text a
    // server chose is shown as it is, never read as markup.
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    top->addWidget(reason, 1);
    layout->addLayout(top);

    const CCertificateInfo& certificate = refused.m_certificate;
    auto* form = new QFormLayout;
    // Adds one row and remembers its value label. The order of the calls is therefore the order
    // RowTexts returns.
    const auto addRow = [this, form](const QString& label, const std::string& value,
                                     bool fixedPitch) {
        auto* text = new QLabel(Text::FromBytes(value), this);
        text->setTextFormat(Qt::PlainText);
        // Selectable text lets the user copy a value, such as the fingerprint, to compare it
        // elsewhere.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setWordWrap(true);
        if (fixedPitch)
            text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        form->addRow(label, text);
        m_arrValues.append(text);
    };
    // An IPv6 address goes in brackets, so that its port stands apart.
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Host "::1" with port 995 is shown as "[::1]:995", while "mail.example.com" becomes
    // "mail.example.com:995".
    addRow("Server:", shownHost + ":" + std::to_string(port), false);
    addRow("Issued to:", certificate.m_strSubject, false);
    addRow("Issued by:", certificate.m_strIssuer, false);
    addRow("Valid from:", certificate.m_strNotBefore, false);
    addRow("Valid until:", certificate.m_strNotAfter, false);
    addRow("SHA-256 fingerprint:", certificate.m_strFingerprint, true);
    if (!refused.m_strPinned.empty())
        addRow("Trusted until now:", refused.m_strPinned, true);
    layout->addLayout(form);

    auto* advice = new QLabel(
        "Trust this certificate only if you know it is your server's, for example by "
        "comparing the fingerprint with the one your server shows. Tarnwick then accepts "
        "this certificate, and no other, from this server and port.",
        this);
    advice->setWordWrap(true);
    layout->addWidget(advice);

    auto* buttons = new QDialogButtonBox(this);
    // The accept role makes a click arrive as the box's accepted signal, which ends exec() with
    // Accepted in Offer.
    m_pTrust = buttons->addButton("&Trust this certificate", QDialogButtonBox::AcceptRole);
    // Trusting takes a click or its access key, never a stray Enter: a
    // focused push button would otherwise become the default.
    m_pTrust->setAutoDefault(false);
    // Both Enter, through the default button, and Escape leave the dialog without trusting
    // anything.
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    cancel->setFocus(Qt::OtherFocusReason);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(520);
}

// Gives the values without their row labels: six texts, or seven when the refusal carries an
// earlier pinned fingerprint.
QStringList CTrustCertificateDlg::RowTexts() const {
    QStringList texts;
    for (const QLabel* label : m_arrValues)
        texts.append(label->text());
    return texts;
}

// False covers three cases: nothing was refused there, the user cancelled, or storing failed. Only
// the last shows a message, so the caller need not report it again.
bool CTrustCertificateDlg::Offer(CCertificateTrust& trust, const std::string& host, int port,
                                 QWidget* parent) {
    // A null result means there is no refusal to show, and no dialog opens.
    const CTlsOutcome* refused = trust.Refused(host, port);
    if (!refused)
        return false;
    // A copy: trusting ends the record of the refusal.
    const CTlsOutcome shown = *refused;
    CTrustCertificateDlg dialog(shown, host, port, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The fingerprint comes from the copy that was on screen, so what is trusted is what the user
    // saw, even if the record changed while the dialog was open.
    if (!trust.Trust(host, port, shown.m_certificate.m_strFingerprint)) {
        CMessageBox::Show(parent, "The trusted certificate cannot be stored in the profile.",
                          CMessageSink::Icon::Stop);
        return false;
    }
    return true;
}
