#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "services/CDesktopNotice.h"

class QDBusPendingCallWatcher;

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).
//
// Every notification replaces the previous one of this program, so they
// never pile up. Before each one the server's capabilities are asked: body
// text only when it shows a body, escaped when it reads markup, and the
// actions "Show", "Start Email Client" (when a client is set) and "Mark as
// Seen" only when it offers actions; a click on the notification itself (the
// "default" action) always means "Show". Without a session bus or a
// notification server nothing is shown and nothing fails.
//
// All calls are asynchronous: nothing here waits for the bus.
class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The desktop entry the server may use for the program's name and icon.
    static constexpr const char* kDesktopEntry = "org.osterlund.Tarnwick";
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    // Header values as the server sent them, made readable.
    using Decoder = std::function<QString(const std::string&)>;

    struct CText {
        QString strSummary;
        QString strBody;
        QString strCategory;
    };

    explicit CDesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);

    // Replaces the plain UTF-8/Latin-1 reading of header values.
    void SetDecoder(Decoder decoder) { m_decode = std::move(decoder); }

    // The notification after a check.
    void Show(const CDesktopNotice& notice, bool emailClientSet);
    // A notification of plain text whose click shows the main window.
    void ShowText(const QString& summary, const QString& body);

    // What a notice says. `markup`: the body is read as markup, so what
    // comes from a server is escaped.
    static CText Compose(const CDesktopNotice& notice, bool markup, const Decoder& decode);
    // The part of a From value a reader wants: the display name, else the address.
    static QString SenderName(const QString& from);

    // Takes the notification shown last off the desktop (the program ends,
    // and its buttons would have nobody to act for).
    void CloseCurrent();

    // The server's id of the notification shown last; 0 when none is shown.
    uint CurrentId() const { return m_nId; }

signals:
    // "Show" or a click: the main window on this mailbox's list (-1: none).
    void ShowRequested(int mailbox);
    void StartEmailClientRequested();
    void MarkSeenRequested(const CDesktopNotice& notice);

private slots:
    void OnActionInvoked(uint id, const QString& key);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct CRequest {
        bool bNotice = false;
        CDesktopNotice notice;
        bool bEmailClient = false;
        QString strSummary;
        QString strBody;
    };
    void Request(CRequest request);
    void Send(const CRequest& request, const QStringList& capabilities);

    QDBusConnection m_bus;
    Decoder m_decode;
    uint m_nId = 0;
    // The notice the shown notification stands for (its actions act on it).
    CDesktopNotice m_notice;
    bool m_bNoticeShown = false;
};
