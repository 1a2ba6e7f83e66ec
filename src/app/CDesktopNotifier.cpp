/*
 * Turns a check's result or a plain text into one desktop notification, and clicks on it into
 * signals. Show and ShowText fill a request; Request asks for the server's capabilities, Send
 * builds the Notify call from the answer, and the reply to that call stores the new id with the
 * notice it stands for. That id serves twice: the next Notify names it to replace the
 * notification, and the slots compare it with incoming signals. Closing, by us or by the server,
 * sets it back to 0.
 */
#include "CDesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QVariantMap>

#include "guikit/CText.h"

namespace {

const char* const kInterface = "org.freedesktop.Notifications";
const char* const kActionDefault = "default";
const char* const kActionShow = "show";
const char* const kActionClient = "email-client";
const char* const kActionSeen = "seen";

QString Plural(int count, const QString& one, const QString& many) {
    return count == 1 ? one : QString(many).arg(count);
}

} // namespace

CDesktopNotifier::CDesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)),
      m_decode([](const std::string& bytes) { return Text::FromBytes(bytes); }) {
    if (!m_bus.isConnected())
        return;
    // The signals are matched by the service's name, so a server that starts
    // (or restarts) later is heard too.
    m_bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

QString CDesktopNotifier::SenderName(const QString& from) {
    const QString trimmed = from.trimmed();
    // The last '<' starts the address, so one inside the display name stays part of the name.
    const qsizetype open = trimmed.lastIndexOf('<');
    if (open > 0) {
        QString name = trimmed.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2).trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Reached when no name is left: '<a>' and '"" <a>' both give 'a', while an empty '<>' is
    // returned whole.
    if (open >= 0) {
        const qsizetype close = trimmed.indexOf('>', open);
        if (close > open + 1)
            return trimmed.mid(open + 1, close - open - 1).trimmed();
    }
    return trimmed;
}

CDesktopNotifier::CText CDesktopNotifier::Compose(const CDesktopNotice& notice, bool markup,
                                                  const Decoder& decode) {
    // What a server or a user typed goes into the body escaped when the
    // server reads markup; our own words need no escaping.
    const auto shown = [markup](const QString& text) {
        QString line = text;
        // Each entry of the body is a line of its own, so a run of breaks and tabs inside a value
        // shrinks to one space: "a\r\n b" becomes "a b". Without this a folded subject would
        // spread over several lines.
        line.replace(QRegularExpression("\\s*[\\r\\n\\t]+\\s*"), " ");
        return markup ? line.toHtmlEscaped() : line;
    };
    CText text;
    QStringList lines;
    const int total = notice.TotalNew();
    for (const CDesktopNotice::CNewMail& mailbox : notice.m_arrNewMail) {
        lines << shown(Text::FromBytes(mailbox.m_strName)) + ": " +
                     Plural(mailbox.m_nNew, "1 new message", "%1 new messages");
        for (const CDesktopNotice::CMessage& message : mailbox.m_arrFirst) {
            QString subject = decode(message.m_strSubject).trimmed();
            if (subject.isEmpty())
                subject = "(no subject)";
            // The two-argument arg fills both places in one pass, so a "%2" inside a sender's name
            // is not replaced by the subject.
            lines << QString::fromUtf8("  %1 \u2013 %2")
                         .arg(shown(SenderName(decode(message.m_strFrom))), shown(subject));
        }
        // The count covers all new messages, the list only those to be named: 5 new with 3 listed
        // gives "and 2 more".
        const int more = mailbox.m_nNew - static_cast<int>(mailbox.m_arrFirst.size());
        if (more > 0)
            lines << "  " + Plural(more, "and 1 more", "and %1 more");
    }
    for (const CDesktopNotice::CFailure& failure : notice.m_arrFailures)
        lines << shown(Text::FromBytes(failure.m_strName)) +
                     " could not be checked: " + shown(Text::FromBytes(failure.m_strError));

    // New mail decides the summary even when some mailboxes failed; the failures are then told in
    // the body alone.
    if (total > 0) {
        text.strSummary = Plural(total, "1 new message", "%1 new messages");
        text.strCategory = "email.arrived";
    } else if (notice.m_arrFailures.size() == 1) {
        text.strSummary =
            Text::FromBytes(notice.m_arrFailures.front().m_strName) + " could not be checked";
        text.strCategory = "network.error";
    } else {
        text.strSummary =
            QString("%1 mailboxes could not be checked").arg(notice.m_arrFailures.size());
        text.strCategory = "network.error";
    }
    text.strBody = lines.join('\n');
    return text;
}

void CDesktopNotifier::Show(const CDesktopNotice& notice, bool emailClientSet) {
    CRequest request;
    request.bNotice = true;
    request.notice = notice;
    request.bEmailClient = emailClientSet;
    Request(std::move(request));
}

void CDesktopNotifier::ShowText(const QString& summary, const QString& body) {
    CRequest request;
    request.strSummary = summary;
    request.strBody = body;
    Request(std::move(request));
}

void CDesktopNotifier::Request(CRequest request) {
    if (!m_bus.isConnected())
        return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    // The watcher is a child of this object, which is also the connection's context, so the
    // callback does not run once the notifier is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request = std::move(request)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<QStringList> reply = *call;
                // No server (or a broken one): the notification is dropped.
                if (reply.isError())
                    return;
                Send(request, reply.value());
            });
}

void CDesktopNotifier::Send(const CRequest& request, const QStringList& capabilities) {
    const bool markup = capabilities.contains("body-markup");
    const bool body = capabilities.contains("body");
    const bool actions = capabilities.contains("actions");

    CText text;
    if (request.bNotice) {
        text = Compose(request.notice, markup, m_decode);
    } else {
        text.strSummary = request.strSummary;
        text.strBody = markup ? request.strBody.toHtmlEscaped() : request.strBody;
    }
    // Actions go as pairs of key and label. The default pair is sent to every server; the buttons
    // need a server with actions and a notice to act on.
    QStringList actionList = {kActionDefault, "Show"};
    if (actions && request.bNotice) {
        actionList << kActionShow << "Show";
        if (request.bEmailClient)
            actionList << kActionClient << "Start Email Client";
        if (request.notice.TotalNew() > 0)
            actionList << kActionSeen << "Mark as Seen";
    }
    QVariantMap hints;
    hints["desktop-entry"] = QString(kDesktopEntry);
    if (!text.strCategory.isEmpty())
        hints["category"] = text.strCategory;

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // Notify fixes the order and the types of its arguments. An m_nId of 0 asks for a new
    // notification, another value for that one to be replaced, and -1 leaves the time on screen to
    // the server.
    notify << QString("Tarnwick") << m_nId << QString("tarnwick") << text.strSummary
           << (body ? text.strBody : QString()) << actionList << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    const bool isNotice = request.bNotice;
    // Copied, because request lives in the callback of the first call and may be gone when this
    // reply comes.
    const CDesktopNotice notice = request.notice;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, isNotice, notice](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<uint> reply = *call;
                if (reply.isError())
                    return;
                // State changes only on success: after a failed Notify the old id and notice still
                // belong together, so clicks on the earlier notification still match.
                m_nId = reply.value();
                m_bNoticeShown = isNotice;
                m_notice = notice;
            });
}

void CDesktopNotifier::CloseCurrent() {
    if (m_nId == 0 || !m_bus.isConnected())
        return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    close << m_nId;
    // Sent without waiting for the answer; the bus delivers it after we end.
    m_bus.send(close);
    // Forgotten at once, so a late click on the closed notification no longer matches and the
    // server's own closing signal is ignored.
    m_nId = 0;
    m_bNoticeShown = false;
    m_notice = CDesktopNotice{};
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& key) {
    // Another program's notification, or one of ours already replaced.
    if (id == 0 || id != m_nId)
        return;
    // A plain text has no mailbox, so its click gives -1; the other two keys act only for a
    // notice.
    if (key == kActionDefault || key == kActionShow)
        emit ShowRequested(m_bNoticeShown ? m_notice.FirstMailbox() : -1);
    else if (key == kActionClient && m_bNoticeShown)
        emit StartEmailClientRequested();
    else if (key == kActionSeen && m_bNoticeShown)
        emit MarkSeenRequested(m_notice);
}

void CDesktopNotifier::OnNotificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    // Whatever the reason, the id is gone, and the next Notify must start a new notification
    // instead of naming it.
    if (id != 0 && id == m_nId) {
        m_nId = 0;
        m_bNoticeShown = false;
        m_notice = CDesktopNotice{};
    }
}
