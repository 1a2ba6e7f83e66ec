/*
 * Keeps one QSystemTrayIcon and its menu in step with state stored in the object. CreateIcon comes
 * first: SetIconImage, SetTipText and ShowIcon refuse before it and after RemoveIcon. Picture and
 * tip are stored even while the icon is off, and AddIcon applies them when it goes in. m_bRemoved
 * says the icon is not in the notification area, m_bPending that an add failed because there was
 * none. Animation frames pass through SetIconImage as well, with the still picture kept aside
 * until EndAnimation. The menu is built anew from m_names and m_query, and user actions leave as
 * signals.
 */
#include "CSystemTray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QWidget>

#include "guikit/CCommandIds.h"
#include "guikit/CText.h"

namespace {

// While an add is pending, how often to look for a notification area that
// has appeared since (the desktop's panel started after us or restarted).
constexpr int kRetryMs = 2000;

QString ImageName(TrayImage image) {
    switch (image) {
    case TrayImage::Idle:
        return "tray-128-idle";
    case TrayImage::NewMail:
        return "tray-152-newmail";
    case TrayImage::Waiting:
        return "tray-156-waiting";
    case TrayImage::Error:
        return "tray-157-error";
    case TrayImage::NewMailFlash:
        return "tray-158-newmail-flash";
    case TrayImage::Checking:
        return "tray-159-checking";
    case TrayImage::Suspended:
        return "tray-186-suspended";
    case TrayImage::Dialling:
        return "tray-188-dialling";
    }
    // A value that none of the cases names gets the idle picture.
    return "tray-128-idle";
}

// The id goes into the action's data, where the triggered handler, PrepareMenu and DefaultCommand
// read it. Separators and submenu titles are not made here, so they carry no data and count as no
// command.
QAction* AddItem(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    return action;
}

} // namespace

CSystemTray::CSystemTray(QObject* parent)
    : QObject(parent), m_pMenu(std::make_unique<QMenu>()),
      m_probe([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    m_animTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_animTimer, &QTimer::timeout, this, &CSystemTray::AnimationStep);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &CSystemTray::RetryPending);
    connect(m_pMenu.get(), &QMenu::aboutToShow, this, &CSystemTray::PrepareMenu);
    // Qt hands an action triggered in a submenu up to the parent menu, so this one connection also
    // serves Check Mail and Help.
    connect(m_pMenu.get(), &QMenu::triggered, this, [this](QAction* action) {
        if (action->data().isValid())
            emit Command(action->data().toInt());
    });
}

CSystemTray::~CSystemTray() {
    m_animTimer.stop();
    m_retryTimer.stop();
    if (m_pIcon)
        m_pIcon->hide();
}

QString CSystemTray::ThemeName(TrayImage image, bool monochrome) {
    // "tray-158-newmail-flash" is named "tarnwick-tray-newmail-flash".
    return "tarnwick-tray-" + ImageName(image).section('-', 2) + (monochrome ? "-symbolic" : "");
}

// Gathers four sizes of one picture so that the tray can pick the nearest; the monochrome idle
// picture at 22 pixels is ":/icons/tray-128-idle-symbolic-22.png".
QIcon CSystemTray::OwnImage(TrayImage image, bool monochrome) {
    QIcon own;
    const QString file = ImageName(image) + (monochrome ? "-symbolic" : "");
    for (int size : {16, 22, 32, 48})
        own.addFile(QString(":/icons/%1-%2.png").arg(file).arg(size), QSize(size, size));
    return own;
}

QIcon CSystemTray::Image(TrayImage image, bool monochrome) {
    return QIcon::fromTheme(ThemeName(image, monochrome), OwnImage(image, monochrome));
}

void CSystemTray::SetMonochrome(bool monochrome) {
    if (monochrome == m_bMonochrome)
        return;
    m_bMonochrome = monochrome;
    // With the icon not added only the flag changes, and AddIcon draws with it later.
    if (m_pIcon && !m_bRemoved)
        m_pIcon->setIcon(Image(m_eImage, m_bMonochrome));
}

QIcon CSystemTray::ShownIcon() const {
    return m_pIcon ? m_pIcon->icon() : QIcon();
}

bool CSystemTray::CreateIcon(const QString& tip, TrayImage image, int identifier, bool hidden) {
    m_bEnabled = true;
    m_nIdentifier = identifier;
    m_eImage = image;
    m_strTip = tip.left(kMaxTipLength);
    m_bHiddenAsked = hidden;
    // A repeated call keeps the object and its connection; connecting again would deliver each
    // click twice.
    if (!m_pIcon) {
        m_pIcon = std::make_unique<QSystemTrayIcon>();
        m_pIcon->setContextMenu(m_pMenu.get());
        connect(m_pIcon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
    }
    // A hidden start counts as success with nothing added. On a first call m_bRemoved is still
    // true, which sends a later ShowIcon through AddIcon.
    if (hidden)
        return true;
    return AddIcon();
}

// Needs m_pIcon, so CreateIcon must have run. Both flags change together here: a failed add sets
// them and starts the retry timer, a successful one clears them and stops it.
bool CSystemTray::AddIcon() {
    if (!m_probe()) {
        m_bRemoved = m_bPending = true;
        if (m_bEnabled)
            m_retryTimer.start();
        return false;
    }
    // Picture and tooltip may have changed while the icon was off, so both are applied from the
    // stored values before it is shown.
    m_pIcon->setIcon(Image(m_eImage, m_bMonochrome));
    m_pIcon->setToolTip(Text::PlainToolTip(m_strTip));
    m_pIcon->show();
    m_bRemoved = m_bPending = false;
    m_retryTimer.stop();
    return true;
}

void CSystemTray::RetryPending() {
    if (!m_bPending || m_bHiddenAsked) {
        m_retryTimer.stop();
        return;
    }
    // CreateIcon and ShowIcon tell their caller the result directly; an add from the timer has no
    // such caller, hence the signal.
    if (AddIcon())
        emit IconAdded();
}

bool CSystemTray::IsVisibleInTray() const {
    return m_pIcon && !m_bRemoved && m_pIcon->isVisible();
}

// False means there is no enabled icon, and then the image is not stored either. m_bEnabled is set
// only by CreateIcon, which also makes m_pIcon, so the pointer needs no test of its own.
bool CSystemTray::SetIconImage(TrayImage image) {
    if (!m_bEnabled)
        return false;
    m_eImage = image;
    if (!m_bRemoved)
        m_pIcon->setIcon(Image(image, m_bMonochrome));
    return true;
}

bool CSystemTray::SetTipText(const QString& tip) {
    if (!m_bEnabled)
        return false;
    m_strTip = tip.left(kMaxTipLength);
    if (!m_bRemoved)
        m_pIcon->setToolTip(Text::PlainToolTip(m_strTip));
    return true;
}

// A running animation picks up the new list at its next step.
void CSystemTray::SetAnimationIcons(const QList<TrayImage>& images) {
    m_arrAnimation = images;
}

void CSystemTray::RunAnimation(int delayMs, int durationSeconds) {
    // This must come before m_savedImage is set: it puts the still picture back, so a restart does
    // not save an animation frame as the picture to return to. It also means that an empty list
    // just ends the running animation.
    EndAnimation();
    if (m_arrAnimation.isEmpty())
        return;
    m_nAnimIndex = 0;
    m_animStart = std::chrono::steady_clock::now();
    m_nDurationSeconds = durationSeconds;
    m_savedImage = m_eImage;
    m_animTimer.start(delayMs);
}

void CSystemTray::EndAnimation() {
    if (m_animTimer.isActive())
        m_animTimer.stop();
    // Resetting the saved picture makes a second call harmless, with no old picture to bring back.
    if (m_savedImage) {
        SetIconImage(*m_savedImage);
        m_savedImage.reset();
    }
}

void CSystemTray::AnimationStep() {
    if (m_nDurationSeconds > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - m_animStart);
        // Elapsed time is cut to whole seconds and must exceed the duration: with 5, a step at 5.9
        // seconds still animates and the first one at 6 or later ends it.
        if (elapsed.count() > m_nDurationSeconds) {
            EndAnimation();
            return;
        }
    }
    if (m_arrAnimation.isEmpty())
        return;
    // The index moves before the picture is set, so with two pictures the steps show 1, 0, 1. The
    // remainder uses the current size, which keeps the index valid after the list was replaced by
    // a shorter one.
    m_nAnimIndex = (m_nAnimIndex + 1) % m_arrAnimation.size();
    SetIconImage(m_arrAnimation[m_nAnimIndex]);
}

bool CSystemTray::ShowIcon() {
    if (!m_bEnabled)
        return false;
    // Covers both a hidden start and an add that failed earlier.
    if (m_bRemoved)
        return AddIcon();
    m_pIcon->show();
    return true;
}

void CSystemTray::RemoveIcon() {
    // Has to run while m_bEnabled is still true, because SetIconImage would otherwise refuse to
    // put the still picture back.
    EndAnimation();
    m_retryTimer.stop();
    m_bPending = false;
    m_bRemoved = true;
    m_bEnabled = false;
    if (m_pIcon)
        m_pIcon->hide();
}

// Only stored here; the menu shows the new default after the next PrepareMenu.
void CSystemTray::SetDefaultItem(int item, bool byPosition) {
    if (item == m_nDefaultItem && byPosition == m_bDefaultByPosition)
        return;
    m_nDefaultItem = item;
    m_bDefaultByPosition = byPosition;
}

void CSystemTray::PrepareMenu() {
    QMenu* menu = m_pMenu.get();
    // The menu's old actions are deleted here, so do not keep a QAction pointer across calls.
    menu->clear();
    AddItem(menu, "Show Window", Cmd::ShowWindow);
    menu->addSeparator();
    QMenu* checkMail = menu->addMenu("Check Mail");
    AddItem(checkMail, "Check All", Cmd::CheckAll);
    AddItem(menu, "Start Email Client", Cmd::StartEmailClient);
    menu->addSeparator();
    AddItem(menu, "Suspend AutoCheck", Cmd::SuspendAutoCheck);
    menu->addSeparator();
    AddItem(menu, "Setup Mailbox", Cmd::SetupMailbox);
    AddItem(menu, "Tarnwick Options", Cmd::Options);
    QMenu* help = menu->addMenu("Help");
    AddItem(help, "Help Topics", Cmd::HelpTopics);
    AddItem(help, "About Tarnwick", Cmd::About);
    AddItem(menu, "Exit", Cmd::Exit);

    // One item per mailbox after "Check All"; its command is the first
    // account command plus the mailbox's index.
    const QStringList names = m_names ? m_names() : QStringList();
    if (!names.isEmpty()) {
        checkMail->addSeparator();
        // Mailboxes whose id would pass LastAccount get no item.
        for (int i = 0; i < names.size() && Cmd::FirstAccount + i <= Cmd::LastAccount; ++i) {
            // "R&D" is then set as "R&&D", which the menu draws as "R&D".
            QAction* item = AddItem(checkMail, names[i], Cmd::FirstAccount + i);
            // A mailbox name is the user's text, never a mnemonic.
            item->setText(QString(names[i]).replace('&', "&&"));
        }
    }

    // A menu's actions() does not include those of its submenus, so each menu is visited in turn.
    const QList<QMenu*> menus = {menu, checkMail, help};
    for (QMenu* each : menus) {
        for (QAction* action : each->actions()) {
            if (!action->data().isValid() || !m_query)
                continue;
            const CCommandState state = m_query(action->data().toInt());
            action->setEnabled(state.bEnabled);
            action->setCheckable(state.bCheckable);
            action->setChecked(state.bChecked);
        }
    }
    // Separators and submenu titles count as positions: 0 is Show Window, 1 a separator, 2 Check
    // Mail, 3 Start Email Client. Adding an entry above shifts the meaning of a stored position.
    const QList<QAction*> top = menu->actions();
    QAction* def = nullptr;
    if (m_bDefaultByPosition) {
        if (m_nDefaultItem >= 0 && m_nDefaultItem < top.size())
            def = top[m_nDefaultItem];
    } else {
        // Only the top level is searched. A command inside a submenu leaves the menu without a
        // marked default, though DefaultCommand still returns it.
        for (QAction* action : top)
            if (action->data().toInt() == m_nDefaultItem)
                def = action;
    }
    menu->setDefaultAction(def);
}

int CSystemTray::DefaultCommand() const {
    if (!m_bDefaultByPosition)
        return m_nDefaultItem;
    // Position 0 of the tray menu is "Show Window"; other positions are read
    // from a freshly built menu.
    auto* self = const_cast<CSystemTray*>(this);
    self->PrepareMenu();
    const QList<QAction*> top = m_pMenu->actions();
    if (m_nDefaultItem < 0 || m_nDefaultItem >= top.size())
        return 0;
    // A separator or submenu title has no data and gives 0, so position 2, Check Mail, stands for
    // no command.
    return top[m_nDefaultItem]->data().toInt();
}

void CSystemTray::Activated(int reason) {
    // A StatusNotifierItem tray (KDE Plasma, GNOME's AppIndicator extension,
    // Wayland panels) reports a click as Trigger and never a double-click;
    // an XEmbed tray reports Trigger for the first click of a double-click
    // as well.
    if (reason == QSystemTrayIcon::Trigger) {
        emit Clicked();
        return;
    }
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    // 0 means there is no default command, and nothing is sent.
    if (const int id = DefaultCommand())
        emit Command(id);
}

bool CSystemTray::TrayServiceRunning() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the answer is false.
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names && names->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
}

void CSystemTray::HideToTray(QWidget* window) {
    // No caption animation on this desktop: the window is taken off screen and
    // off the task bar at once.
    ParkWindow(window);
}

void CSystemTray::ParkWindow(QWidget* window) {
    if (!window)
        return;
    // The minimised bit is dropped so that a window parked while minimised and maximised comes
    // back maximised.
    m_restoreState = window->windowState() & ~Qt::WindowMinimized;
    m_bParked = true;
    window->hide();
}

void CSystemTray::RestoreFromTray(QWidget* window) {
    if (!window)
        return;
    // A visible window that was not parked keeps its present state apart from being minimised;
    // m_restoreState could be left from an earlier parking.
    if (!m_bParked && window->isVisible()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        return;
    }
    m_bParked = false;
    // Set before show() so that the window appears in its old state at once.
    window->setWindowState(m_restoreState);
    window->show();
    window->raise();
    window->activateWindow();
}
