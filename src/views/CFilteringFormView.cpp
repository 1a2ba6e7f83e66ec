#include "CFilteringFormView.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CFilteringFormView::CFilteringFormView(QWidget* parent) : QWidget(parent) {
    setObjectName("spamSettingsForm");
    auto* tests = new QGroupBox("Built-in spam tests", this);
    tests->setLayout(new QVBoxLayout);
    auto* blacklist = new QGroupBox("Blacklist", this);
    m_pBlacklist = new QPlainTextEdit(blacklist);
    m_pBlacklist->setObjectName("blacklistEditor");
    m_pBlacklist->setReadOnly(true);
    auto* blacklistLayout = new QVBoxLayout(blacklist);
    blacklistLayout->addWidget(m_pBlacklist);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tests);
    layout->addWidget(blacklist, 1);
}
