/*
 * Builds the options page for start-up behaviour and for what happens when mail arrives, and ties
 * its controls to the shared option values. Paths are written back as bytes on each change. Clicks
 * on the two boxes that can alter other options go through click rules of the values object first,
 * and ApplyRules then copies the outcome to the controls. The constructor calls ApplyRules last,
 * since that method uses controls made throughout the page.
 */
#include "CGeneralOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "CBrowseEdit.h"
#include "CDialogArt.h"
#include "check/CMailWatcher.h"
#include "guikit/CHelpManual.h"
#include "guikit/CSoundPlayer.h"
#include "guikit/CText.h"
#include "records/CSecretStore.h"

CGeneralOptions::CGeneralOptions(COptionsPages& values, CSoundPlayer* player, QWidget* parent)
    : COptionsPage(values, CHelpManual::kOptionsGeneral, parent), m_pPlayer(player) {
    auto* layout = new QVBoxLayout(this);

    auto* startGroup = new QGroupBox("Start-up", this);
    auto* startGrid = new QGridLayout(startGroup);
    m_pLoadOnStartup = Check("Load when I log in", values.LoadOnStartup);
    startGrid->addWidget(m_pLoadOnStartup, 0, 0);
    startGrid->addWidget(Check("Check mail on startup", values.CheckOnStartup), 0, 1);
    startGrid->addWidget(Check("Start minimized", values.StartMinimized), 1, 0);
    startGrid->addWidget(Check("Clear filter hit count on shutdown", values.ZeroHitCount), 1, 1);
    layout->addWidget(startGroup);

    auto* mailGroup = new QGroupBox("When new mail arrives", this);
    auto* grid = new QGridLayout(mailGroup);
    m_pPlaySound = Check("Play a sound", values.PlaySound);
    grid->addWidget(m_pPlaySound, 0, 0, 1, 2);
    m_pSoundLabel = new QLabel("Sound file:", mailGroup);
    m_pSoundFile = new CBrowseEdit("Select WAV file", "WAV file (*.wav)", mailGroup);
    // The path is filled in before TextChanged is connected further down, so opening the page does
    // not write converted text back over the stored bytes. The email client path below follows the
    // same order.
    m_pSoundFile->SetText(Text::FromBytes(values.SoundFile));
    m_pSoundLabel->setBuddy(m_pSoundFile);
    m_pPlay = new QToolButton(mailGroup);
    m_pPlay->setIcon(CDialogArt::PlayIcon());
    m_pPlay->setToolTip("Play the sound file");
    m_pStop = new QToolButton(mailGroup);
    m_pStop->setIcon(CDialogArt::StopIcon());
    m_pStop->setToolTip("Stop the sound");
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(m_pSoundFile, 1);
    soundRow->addWidget(m_pPlay);
    soundRow->addWidget(m_pStop);
    grid->addWidget(m_pSoundLabel, 1, 0);
    grid->addLayout(soundRow, 1, 1);

    // Made by hand like the Hide box below, since a click on either must pass through a rule of
    // the values object instead of just setting one field.
    m_pStartEmail = new QCheckBox("Start Email Client", mailGroup);
    m_pStartEmail->setChecked(values.StartEmail != 0);
    grid->addWidget(m_pStartEmail, 2, 0, 1, 2);
    auto* clientLabel = new QLabel("Email Client:", mailGroup);
    m_pEmailClient = new CBrowseEdit("Select your Mail Client", "All files (*)", mailGroup);
    m_pEmailClient->SetCommandLine(true);
    m_pEmailClient->SetText(Text::FromBytes(values.EmailClient));
    clientLabel->setBuddy(m_pEmailClient);
    grid->addWidget(clientLabel, 3, 0);
    grid->addWidget(m_pEmailClient, 3, 1);

    m_pHide = new QCheckBox("Hide Tarnwick main Window", mailGroup);
    m_pHide->setChecked(values.ClientHideDisplay != 0);
    m_pShow = Check("Show Tarnwick main window", values.ShowDisplay);
    m_pMessage = Check("Display notification message", values.Message);
    m_pTopmost = Check("Place the message topmost", values.NotifyTopmost);
    grid->addWidget(m_pHide, 4, 0, 1, 2);
    grid->addWidget(m_pShow, 5, 0, 1, 2);
    grid->addWidget(m_pMessage, 6, 0, 1, 2);
    grid->addWidget(m_pTopmost, 7, 0, 1, 2);
    grid->addWidget(Check("Flash tray icon", values.FlashIcon), 8, 0, 1, 2);
    m_pDesktopNotify = Check("Show a desktop notification", values.DesktopNotify);
    grid->addWidget(m_pDesktopNotify, 9, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(mailGroup);
    layout->addWidget(Check("Show mailcheck progress", values.Progress));
    // Where the secrets are kept is no option, but the user should know.
    if (CSecretStore* store = CSecretStore::Current(); store && !store->IsAvailable()) {
        // Shown only when a secret store exists and reports itself unavailable; with no current
        // store there is no notice. This is decided once, when the page is built.
        auto* notice = new QLabel(Text::FromBytes(CMailWatcher::kKeyFileNotice), this);
        notice->setObjectName("keyFileNotice");
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }
    layout->addStretch(1);

    connect(m_pSoundFile, &CBrowseEdit::TextChanged, this,
            [this](const QString& text) { m_values.SoundFile = Text::ToBytes(text); });
    connect(m_pEmailClient, &CBrowseEdit::TextChanged, this,
            [this](const QString& text) { m_values.EmailClient = Text::ToBytes(text); });
    // Uses clicked and not toggled: Qt emits clicked for the user's action but not for setChecked,
    // so the setChecked calls in ApplyRules do not run these handlers again.
    connect(m_pHide, &QCheckBox::clicked, this, [this](bool on) {
        m_values.ClickHideMainWindow(on ? 1 : 0);
        ApplyRules();
    });
    connect(m_pStartEmail, &QCheckBox::clicked, this, [this](bool on) {
        m_values.ClickStartEmailClient(on ? 1 : 0);
        ApplyRules();
    });
    // Plays the path now in the box, so a newly chosen sound can be heard at once. Without a
    // player, or with an empty path, the button does nothing.
    connect(m_pPlay, &QToolButton::clicked, this, [this] {
        if (m_pPlayer && !m_pSoundFile->Text().isEmpty())
            m_pPlayer->Play(m_pSoundFile->Text());
    });
    connect(m_pStop, &QToolButton::clicked, this, [this] {
        if (m_pPlayer)
            m_pPlayer->Stop();
    });
    ApplyRules();
}

// Reads only m_values, never the state of the boxes, so a handler must store its change there
// before calling this.
void CGeneralOptions::ApplyRules() {
    const bool sound = m_values.SoundControlsEnabled();
    // The casts give the braced list one element type; with mixed pointer types the loop would not
    // compile.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pSoundLabel), static_cast<QWidget*>(m_pSoundFile),
          static_cast<QWidget*>(m_pPlay), static_cast<QWidget*>(m_pStop)})
        widget->setEnabled(sound);
    // The click rules may have changed boxes other than the one clicked.
    m_pHide->setChecked(m_values.ClientHideDisplay != 0);
    m_pShow->setChecked(m_values.ShowDisplay != 0);
    m_pStartEmail->setChecked(m_values.StartEmail != 0);
    // Enabling is kept apart from the checked state: a greyed box still shows its stored value.
    m_pShow->setEnabled(m_values.ShowDisplayEnabled());
    m_pTopmost->setEnabled(m_values.TopmostEnabled());
}
