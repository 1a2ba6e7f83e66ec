#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "guikit/CCommandTable.h"
#include "services/CTrayState.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's icon in the notification area: its image, its tooltip, the
// flashing animation, the tray menu with one "check" item per mailbox, the
// default command of a click or a double-click, and hiding the main window
// into the tray.
//
// A notification area that is not there counts as a failed add: CreateIcon
// returns false, and while an add is pending the component looks for the
// area again every few seconds and adds the icon as soon as it appears.
// A change of image or tooltip while the icon is not shown is only stored.
class CSystemTray : public QObject {
    Q_OBJECT
public:
    explicit CSystemTray(QObject* parent = nullptr);
    ~CSystemTray() override;

    // Whether a notification area exists; QSystemTrayIcon's answer unless a
    // test replaces it.
    void SetAvailabilityProbe(std::function<bool()> probe) { m_probe = std::move(probe); }
    // Where the menu's state, commands and mailbox names come from.
    void SetCommandState(std::function<CCommandState(int)> query) { m_query = std::move(query); }
    void SetMailboxNames(std::function<QStringList()> names) { m_names = std::move(names); }

    bool CreateIcon(const QString& tip, TrayImage image, int identifier, bool hidden);
    bool SetIconImage(TrayImage image);
    bool SetIconResource(TrayImage image) { return SetIconImage(image); }
    bool SetTipText(const QString& tip);
    void SetAnimationIcons(const QList<TrayImage>& images);
    // Steps every delayMs; durationSeconds <= 0 runs until EndAnimation.
    void RunAnimation(int delayMs, int durationSeconds);
    void EndAnimation();
    // One step of the animation timer (the timer calls it).
    void AnimationStep();
    bool ShowIcon();
    // While an add is pending: adds the icon if the notification area is
    // there now (the retry timer calls it; it stands for "the task bar was
    // created anew").
    void RetryPending();
    // Takes the icon out of the notification area for good (the program ends).
    void RemoveIcon();
    void SetDefaultItem(int item, bool byPosition);

    void HideToTray(QWidget* window);
    void ParkWindow(QWidget* window);
    void RestoreFromTray(QWidget* window);
    bool IsParked() const { return m_bParked; }

    // The tray menu filled as it is when it opens.
    QMenu* Menu() const { return m_pMenu.get(); }
    void PrepareMenu();
    // The command the default item stands for (a double-click sends it).
    int DefaultCommand() const;

    // What is shown now.
    TrayImage CurrentImage() const { return m_eImage; }
    const QString& TipText() const { return m_strTip; }
    bool IsAnimating() const { return m_animTimer.isActive(); }
    const QList<TrayImage>& AnimationImages() const { return m_arrAnimation; }
    bool IsRemoved() const { return m_bRemoved; }
    bool IsPending() const { return m_bPending; }
    bool IsVisibleInTray() const;

    // The picture of a tray image. It carries the image's name in the icon
    // theme when the theme has it (installed in hicolor), so that a tray that
    // draws icons by name (a StatusNotifierItem panel) takes the theme's and
    // can colour it; otherwise, and for trays that take pictures (XEmbed),
    // it is the program's own. Monochrome: the symbolic variant, one grey
    // on transparency, for panels whose colours the coloured one clashes with.
    static QIcon Image(TrayImage image, bool monochrome = false);
    // The program's own picture of a tray image, from its resources.
    static QIcon OwnImage(TrayImage image, bool monochrome);
    // "tarnwick-tray-" and the state ("idle", "newmail", ...), with
    // "-symbolic" for the monochrome variant.
    static QString ThemeName(TrayImage image, bool monochrome);
    // The desktop's tray service (org.kde.StatusNotifierWatcher) is on the
    // session bus: a notification area that is not there yet is on its way.
    static bool TrayServiceRunning();
    static constexpr int kMaxTipLength = 127;

    // Shows every image in its monochrome variant from now on.
    void SetMonochrome(bool monochrome);
    bool IsMonochrome() const { return m_bMonochrome; }
    // The picture given to the notification area now (null before the first add).
    QIcon ShownIcon() const;

signals:
    // A menu item or the double-click asks the main window to run a command.
    void Command(int id);
    // A click on the icon (a StatusNotifierItem tray's Activate, a single
    // click on an XEmbed tray).
    void Clicked();
    // A pending add succeeded: the notification area has appeared.
    void IconAdded();

private:
    bool AddIcon();
    void Activated(int reason);

    std::unique_ptr<QSystemTrayIcon> m_pIcon;
    std::unique_ptr<QMenu> m_pMenu;
    std::function<bool()> m_probe;
    std::function<CCommandState(int)> m_query;
    std::function<QStringList()> m_names;

    bool m_bEnabled = false;
    bool m_bHiddenAsked = false;
    bool m_bRemoved = true;
    bool m_bPending = false;
    bool m_bParked = false;
    bool m_bMonochrome = false;
    int m_nIdentifier = 0;
    TrayImage m_eImage = TrayImage::Idle;
    QString m_strTip;

    int m_nDefaultItem = 0;
    bool m_bDefaultByPosition = true;

    QList<TrayImage> m_arrAnimation;
    int m_nAnimIndex = 0;
    std::optional<TrayImage> m_savedImage; // the still picture an animation replaced
    int m_nDurationSeconds = 0;
    std::chrono::steady_clock::time_point m_animStart;
    QTimer m_animTimer;
    QTimer m_retryTimer;
    Qt::WindowStates m_restoreState = Qt::WindowNoState;
};
