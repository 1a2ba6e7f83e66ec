/*
 * Runs keyring reads, writes and deletions as QtKeychain jobs and makes each of them look like a
 * plain blocking call. Read, Write and Remove build a job, hand it to RunJob and turn its outcome
 * into a bool and an error text. They share m_nAvailable with IsAvailable, which fills it from the
 * session bus on first use; an answered Read can set it to 1, and a failed Write sets it to 0.
 */
#include "CKeychainStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");

// Runs the job to its end in a local loop; false when it did not finish in
// time (the job is then left to delete itself).
bool RunJob(QKeychain::Job& job) {
    // The loop is the context object of both the finished handler and the timer, so both are cut
    // off when RunJob returns. A job that ends later therefore cannot reach the locals captured by
    // reference.
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(CKeychainStore::kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(), and quit() does nothing to a loop that is not running yet.
    // Entering exec() then would wait out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

std::string ErrorText(const QKeychain::Job& job) {
    const QString text = job.errorString();
    return text.isEmpty() ? std::string("the keyring refused") : text.toUtf8().toStdString();
}

} // namespace

bool CKeychainStore::IsAvailable() {
    if (m_nAvailable < 0) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bool available = false;
        if (bus.isConnected() && bus.interface()) {
            available = bus.interface()->isServiceRegistered(kSecretsName).value();
            if (!available) {
                const QDBusReply<QStringList> activatable = bus.call(QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("ListActivatableNames")));
                available = activatable.isValid() && activatable.value().contains(kSecretsName);
            }
        }
        m_nAvailable = available ? 1 : 0;
    }
    return m_nAvailable == 1;
}

bool CKeychainStore::Read(const std::string& key, std::string& value, bool& found,
                          std::string& error) {
    value.clear();
    found = false;
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    // The job has to outlive its finished signal, because error() and binaryData() are read
    // afterwards. It is deleted by hand below, and only a job that timed out is told to delete
    // itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromUtf8(key));
    const bool finished = RunJob(*job);
    bool ok = false;
    if (!finished) {
        error = "the keyring did not answer within 20 seconds";
        job->setAutoDelete(true);
        return false;
    }
    if (job->error() == QKeychain::NoError) {
        QByteArray data = job->binaryData();
        value.assign(data.constData(), static_cast<std::size_t>(data.size()));
        data.fill('\0');
        found = ok = true;
    } else if (job->error() == QKeychain::EntryNotFound) {
        // A missing entry is a successful read: the result is true with found false and value
        // empty, so a caller must look at found before it uses value.
        ok = true;
    } else {
        error = ErrorText(*job);
    }
    // A service that has answered is there: the bus is not asked again
    // (a check reads its first mailbox's secret before anything asks).
    if (ok && m_nAvailable < 0)
        m_nAvailable = 1;
    delete job;
    return ok;
}

bool CKeychainStore::Write(const std::string& key, const std::string& value, std::string& error) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromUtf8(key));
    QByteArray data(value.data(), static_cast<qsizetype>(value.size()));
    job->setBinaryData(data);
    data.fill('\0');
    if (!RunJob(*job)) {
        error = "the keyring did not answer within 20 seconds";
        job->setAutoDelete(true);
        // Silence counts like a refusal, so IsAvailable says false from here on. A later Read does
        // not lift this, as it replaces only the -1 of a store not yet asked.
        m_nAvailable = 0;
        return false;
    }
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok) {
        error = ErrorText(*job);
        // A keyring that refused once (locked, a prompt nobody answered) is
        // not asked again in this run: the key file keeps the secrets.
        m_nAvailable = 0;
    }
    delete job;
    return ok;
}

bool CKeychainStore::Remove(const std::string& key, std::string& error) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromUtf8(key));
    if (!RunJob(*job)) {
        error = "the keyring did not answer within 20 seconds";
        job->setAutoDelete(true);
        return false;
    }
    // Removing an entry that is not there succeeds, so a removal can be repeated.
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!ok)
        error = ErrorText(*job);
    delete job;
    return ok;
}
