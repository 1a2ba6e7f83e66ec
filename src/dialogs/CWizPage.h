#pragma once

#include <QWizardPage>

#include <functional>

class QLabel;
class QVBoxLayout;

// One page of the New Mailbox Wizard: its caption, its texts (bold or plain)
// and controls in a column, and the check Next makes before leaving it.
class CWizPage : public QWizardPage {
    Q_OBJECT
public:
    using Check = std::function<bool()>;

    CWizPage(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_strCaption; }
    // A wrapped text; bold texts are the page's guidance.
    QLabel* AddText(const QString& text, bool bold);
    void AddWidget(QWidget* widget);
    void AddLayout(QLayout* layout);
    void AddStretch();
    void SetCheck(Check check) { m_check = std::move(check); }

    bool validatePage() override;

private:
    QString m_strCaption;
    QVBoxLayout* m_pLayout = nullptr;
    Check m_check;
};
