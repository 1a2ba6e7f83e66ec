/*
 * Signs a mailbox in to an OAuth2 provider and keeps the tokens. SignInMailbox loads the mailbox's
 * sign-in settings, finds the provider and client id, calls Run, then merges the tokens into the
 * mailbox's secrets and saves the data file. Run sets up the flow and its loopback listener,
 * starts the grant and waits in a local loop until a handler records success or an error text in
 * the shared result. The handlers capture Run's locals by reference, so they may run only while
 * Run is waiting or starting the grant.
 */
#include "COAuthSignIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>

#include "check/CMailWatcher.h"
#include "records/CPopAccounts.h"
#include "services/CMailboxSignIn.h"

namespace {

// Makes the secret that ties the token request to the authorisation request. The base64url
// alphabet needs no escaping in a request, and without its one padding character the 44-character
// encoding of 32 bytes comes to 43.
QByteArray Verifier() {
    // 32 random bytes give the 43 characters RFC 7636 asks at the least.
    QByteArray bytes(32, '\0');
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Makes a provider's text fit for a one-line message: at most 200 characters, with control
// characters replaced, so "a\nb" becomes "a?b". A character outside Latin-1 also turns into '?',
// since toLatin1() gives 0 for it.
std::string Plain(const QString& text) {
    std::string out;
    for (QChar c : text.left(200))
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? '?'
               : c.toLatin1()                              ? c.toLatin1()
                                                           : '?';
    return out;
}

} // namespace

// Hashes the verifier's encoded text, not the random bytes behind it, because that text is what
// the provider receives and hashes for its comparison.
QByteArray COAuthSignIn::Challenge(const QByteArray& verifier) {
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

COAuthSignIn::SResult COAuthSignIn::Run(const COAuthProviders::SProvider& provider,
                                        const std::string& clientId,
                                        const std::function<void(const QUrl&)>& openUrl,
                                        int timeoutMs) {
    SResult result;
    // Declared before the flow, which holds a pointer to it, so that it is destroyed after the
    // flow.
    QNetworkAccessManager network;
    QOAuth2AuthorizationCodeFlow flow;
    flow.setNetworkAccessManager(&network);
    flow.setAuthorizationUrl(QUrl(QString::fromStdString(provider.m_strAuthorizationUrl)));
    flow.setAccessTokenUrl(QUrl(QString::fromStdString(provider.m_strTokenUrl)));
    flow.setClientIdentifier(QString::fromStdString(clientId));
    if (!provider.m_strClientSecret.empty())
        flow.setClientIdentifierSharedKey(QString::fromStdString(provider.m_strClientSecret));
    QStringList scopes;
    for (const std::string& scope : provider.m_arrScopes)
        scopes << QString::fromStdString(scope);
    flow.setScope(scopes.join(QLatin1Char(' ')));

    // Only this machine may reach the listener.
    auto* handler =
        new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, &flow);
    // Without a listener the redirect could never arrive, so Run gives up before the user is shown
    // any URL.
    if (!handler->isListening()) {
        result.m_strError = "Tarnwick cannot listen on 127.0.0.1 for the sign-in";
        return result;
    }
    flow.setReplyHandler(handler);

    const QByteArray verifier = Verifier();
    const QByteArray challenge = Challenge(verifier);
    const bool google = provider.m_strName == "google";
    flow.setModifyParametersFunction([&](QAbstractOAuth::Stage stage,
                                         QMultiMap<QString, QVariant>* parameters) {
        // The browser request carries only the hash; the verifier itself first leaves with the
        // token request. Someone who sees the authorisation URL or the returned code still lacks
        // the value needed to redeem that code.
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            // Google hands out a refresh token only when asked.
            if (google) {
                parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
                parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
            }
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
            // The one redirect has come: the listener closes once the token
            // request (which names the listener's address) is on its way.
            QTimer::singleShot(0, handler, [handler] { handler->close(); });
        }
    });

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        result.m_strError = "The sign-in was not completed within five minutes";
        loop.quit();
    });
    QObject::connect(&flow, &QAbstractOAuth::authorizeWithBrowser, &loop,
                     [&](const QUrl& url) { openUrl(url); });
    QObject::connect(&flow, &QAbstractOAuth2::error, &loop,
                     [&](const QString& error, const QString& description, const QUrl&) {
                         result.m_strError =
                             "The provider refused the sign-in: " + Plain(error) +
                             (description.isEmpty() ? "" : " (" + Plain(description) + ")");
                         loop.quit();
                     });
    // A refused token request ends without a signal of the flow's own: the
    // reply says why.
    QObject::connect(&network, &QNetworkAccessManager::finished, &loop, [&](QNetworkReply* reply) {
        // Only failed replies from the token endpoint matter here. A successful one is left to the
        // flow, which reads it and emits granted.
        if (reply->url() != flow.accessTokenUrl() || reply->error() == QNetworkReply::NoError)
            return;
        // peek() leaves the bytes in the reply for the flow's own handler. An answer that is not a
        // JSON object gives an empty one, and the message then falls back to the network error
        // text.
        const QJsonObject body = QJsonDocument::fromJson(reply->peek(65536)).object();
        const QString error = body.value(QStringLiteral("error")).toString();
        const QString description = body.value(QStringLiteral("error_description")).toString();
        result.m_strError = "The provider refused the sign-in: " +
                            Plain(error.isEmpty() ? reply->errorString() : error) +
                            (description.isEmpty() ? "" : " (" + Plain(description) + ")");
        loop.quit();
    });
    QObject::connect(&flow, &QAbstractOAuth::granted, &loop, [&] {
        result.m_bOk = true;
        loop.quit();
    });
    // The timer starts before grant(), so the limit covers the whole exchange, including the time
    // the user spends in the browser.
    timeout.start(timeoutMs);
    flow.grant();
    // A handler may already have run inside grant(). Its quit() would have been lost on a loop not
    // yet running, so the loop is entered only while there is no outcome.
    if (!result.m_bOk && result.m_strError.empty())
        loop.exec();
    handler->close();
    if (!result.m_bOk)
        return result;
    result.m_strAccessToken = flow.token().toStdString();
    result.m_strRefreshToken = flow.refreshToken().toStdString();
    // A provider that names no lifetime gets one hour: a sign-in at 1000000 is then taken to
    // expire at 1003600.
    result.m_nAccessExpiry = flow.expirationAt().isValid()
                                 ? flow.expirationAt().toSecsSinceEpoch()
                                 : QDateTime::currentSecsSinceEpoch() + 3600;
    // Success is taken back here, so m_bOk also promises a refresh token. SignInMailbox relies on
    // that and stores the tokens without looking at them again.
    if (result.m_strRefreshToken.empty()) {
        result.m_bOk = false;
        result.m_strError =
            "The provider gave no refresh token, so Tarnwick could not stay signed in";
    }
    return result;
}

bool COAuthSignIn::UsesProvider(const CMailWatcher& watcher, const CPopAccounts& account) {
    return CMailboxSignIn::Load(watcher.Profile(), account.GetAccountName()).m_method ==
           CMailboxSignIn::Method::OAuth2;
}

bool COAuthSignIn::SignInMailbox(CMailWatcher& watcher, CPopAccounts& account,
                                 const std::function<void(const QUrl&)>& openUrl,
                                 std::string& error) {
    const CMailboxSignIn signIn = CMailboxSignIn::Load(watcher.Profile(), account.GetAccountName());
    if (signIn.m_method != CMailboxSignIn::Method::OAuth2) {
        error = account.GetAccountName() +
                " does not sign in with an OAuth2 provider (choose one with tarnwick-cli "
                "account set NAME --provider google|microsoft)";
        return false;
    }
    COAuthProviders::SProvider provider;
    if (!COAuthProviders::Find(signIn.m_strProvider, provider, &watcher.Profile())) {
        error = "The OAuth2 provider '" + signIn.m_strProvider + "' of this mailbox is not known";
        return false;
    }
    const std::string clientId = COAuthProviders::ClientId(provider, signIn.m_strClientId);
    if (clientId.empty()) {
        error = COAuthProviders::NoClientIdText(provider);
        return false;
    }
    const SResult result = Run(provider, clientId, openUrl);
    if (!result.m_bOk) {
        error = result.m_strError;
        return false;
    }
    CMailboxSecrets secrets;
    std::string reason;
    // Secrets that can be read are kept, and only the three token fields below are replaced.
    // Unreadable ones do not stop the sign-in: it goes on from a wiped set, and the reason is
    // dropped.
    if (!account.ReadSecrets(secrets, reason))
        secrets.Wipe();
    secrets.m_strRefreshToken = result.m_strRefreshToken;
    secrets.m_strAccessToken = result.m_strAccessToken;
    secrets.m_nAccessExpiry = result.m_nAccessExpiry;
    if (!account.WriteSecrets(secrets, &reason)) {
        error = "The sign-in cannot be kept: " + reason;
        return false;
    }
    // The sign-in counts as done only once the data file is written too; WriteSecrets alone is not
    // enough for a true result.
    if (!watcher.SaveMailData()) {
        error = "The sign-in cannot be kept: the data file was not written";
        return false;
    }
    return true;
}
