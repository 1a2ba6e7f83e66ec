#include "CLauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

CLauncherEntry::~CLauncherEntry() {
    // A dock keeps the last values it was sent for as long as it likes.
    if (m_bSent && m_nCount != 0) {
        m_nCount = 0;
        Send();
    }
}

void CLauncherEntry::SetNewMail(int count) {
    count = count < 0 ? 0 : count;
    // The first value is sent even when it is 0: a dock may still show a
    // count from the program's last run.
    if (m_bSent && count == m_nCount)
        return;
    m_nCount = count;
    Send();
}

void CLauncherEntry::Send() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, kSignal);
    QVariantMap properties;
    properties.insert("count", QVariant::fromValue<qint64>(m_nCount));
    properties.insert("count-visible", m_nCount > 0);
    properties.insert("urgent", m_nCount > 0);
    signal << QString(kAppUri) << properties;
    bus.send(signal);
    m_bSent = true;
}
