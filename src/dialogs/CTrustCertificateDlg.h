#pragma once

#include <QDialog>
#include <string>

#include "pop3/CTlsOutcome.h"

class CCertificateTrust;
class QLabel;
class QPushButton;

// Shows a server certificate that a check refused (why, who it names, who
// signed it, when it is valid, its SHA-256 fingerprint) and lets the user
// trust exactly that certificate for that server and port: "Trust this
// certificate" or "Cancel".
class CTrustCertificateDlg : public QDialog {
    Q_OBJECT
public:
    CTrustCertificateDlg(const CTlsOutcome& refused, const std::string& host, int port,
                         QWidget* parent = nullptr);

    // Runs the dialog for the certificate the last check of `host`:`port`
    // refused; true when the user trusted it and the trust was stored.
    // False at once when no certificate was refused there.
    static bool Offer(CCertificateTrust& trust, const std::string& host, int port, QWidget* parent);

    // The texts of the rows, in order, for tests and screen readers.
    QStringList RowTexts() const;
    QPushButton* TrustButton() const { return m_pTrust; }

private:
    QList<QLabel*> m_arrValues;
    QPushButton* m_pTrust = nullptr;
};
