/*
 * Supplies the access token for a mailbox check, from the stored secrets when it is still fresh
 * and otherwise by a refresh at the provider's token endpoint. AccessToken works through the cases
 * in order, waits for the reply in a local event loop and writes the new tokens back to the
 * account. Errors that a new sign-in can cure begin with kSignInAgain; an unknown provider, a
 * missing client id or a network failure gets a different text.
 */
#include "CQtAccessTokens.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include "records/CPopAccounts.h"
#include "records/CSecureWipe.h"
#include "services/CMailboxSignIn.h"
#include "services/COAuthProviders.h"

namespace {

// A provider's word, fit for a one-line text.
std::string Shown(const QString& text) {
    // Cuts the text to 200 characters and replaces control characters, line breaks among them, so
    // that a provider's answer cannot spread the error over several lines.
    std::string out;
    for (QChar c : text.left(200)) {
        const char l = c.toLatin1();
        out += (l < 0x20 || l == 0x7F) ? '?' : l;
    }
    return out;
}

} // namespace

bool CQtAccessTokens::AccessToken(CPopAccounts& account, const CMailboxSignIn& signIn, Fetch fetch,
                                  std::string& token, std::string& error, bool& bRefreshed) {
    token.clear();
    bRefreshed = false;
    CMailboxSecrets secrets;
    std::string reason;
    if (!account.ReadSecrets(secrets, reason)) {
        error = std::string(kSignInAgain) + ": the stored sign-in cannot be read (" + reason + ")";
        return false;
    }
    // Taken before the request, so the expiry computed from it below errs on the early side by the
    // time the answer took.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // The minute's margin keeps a token from running out during the check. With now at 1000, an
    // expiry of 1061 is still used and one of 1060 leads to a refresh.
    if (fetch == Fetch::Current && !secrets.m_strAccessToken.empty() &&
        secrets.m_nAccessExpiry > now + 60) {
        token = secrets.m_strAccessToken;
        return true;
    }
    if (secrets.m_strRefreshToken.empty()) {
        error = std::string(kSignInAgain) + ": this mailbox has not been signed in to " +
                (signIn.m_strProvider.empty() ? "its provider" : signIn.m_strProvider);
        return false;
    }
    COAuthProviders::SProvider provider;
    if (!COAuthProviders::Find(signIn.m_strProvider, provider, &m_profile)) {
        error = "The OAuth2 provider '" + signIn.m_strProvider + "' of this mailbox is not known";
        return false;
    }
    const std::string clientId = COAuthProviders::ClientId(provider, signIn.m_strClientId);
    if (clientId.empty()) {
        error = COAuthProviders::NoClientIdText(provider);
        return false;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"),
                      QString::fromStdString(secrets.m_strRefreshToken));
    form.addQueryItem(QStringLiteral("client_id"), QString::fromStdString(clientId));
    if (!provider.m_strClientSecret.empty())
        form.addQueryItem(QStringLiteral("client_secret"),
                          QString::fromStdString(provider.m_strClientSecret));
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString(provider.m_strTokenUrl)));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // A stalled transfer is aborted and the reply finishes with an error, which ends the loop
    // below; no timer of its own is needed.
    request.setTransferTimeout(kTimeoutMs);
    QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    QNetworkReply* reply = network.post(request, body);
    body.fill('\0');
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QByteArray data = reply->readAll();
    const QJsonObject answer = QJsonDocument::fromJson(data).object();
    data.fill('\0');
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkText = reply->errorString();
    reply->deleteLater();
    // Tested before the general failure, because Qt reports these statuses as network errors too
    // and the advice to sign in again would be lost. Without any HTTP answer the status is 0, and
    // the next test handles it.
    if (status == 400 || status == 401) {
        const QString said = answer.value(QStringLiteral("error")).toString();
        const QString more = answer.value(QStringLiteral("error_description")).toString();
        error = std::string(kSignInAgain) + " (the provider said: " + Shown(said) +
                (more.isEmpty() ? "" : ": " + Shown(more)) + ")";
        return false;
    }
    const QString access = answer.value(QStringLiteral("access_token")).toString();
    if (networkError != QNetworkReply::NoError || access.isEmpty()) {
        error = "The access token could not be refreshed: " +
                Shown(networkError != QNetworkReply::NoError
                          ? networkText
                          : QStringLiteral("no token in the answer"));
        return false;
    }
    secrets.m_strAccessToken = access.toStdString();
    // A lifetime that is missing or not a number counts as 3600 seconds. With now at 1000 and
    // expires_in 1800 the expiry is 2800.
    const int lifetime = answer.value(QStringLiteral("expires_in")).toInt(3600);
    secrets.m_nAccessExpiry = now + lifetime;
    // A provider may replace the refresh token or leave it out of the answer. When it is left out,
    // the stored one stays, since the next refresh needs it.
    const QString refresh = answer.value(QStringLiteral("refresh_token")).toString();
    if (!refresh.isEmpty())
        secrets.m_strRefreshToken = refresh.toStdString();
    // A token that cannot be stored still serves this check.
    account.WriteSecrets(secrets, &reason);
    token = secrets.m_strAccessToken;
    // Set only when the token came from the provider, so a caller can tell it from a stored one.
    bRefreshed = true;
    return true;
}
