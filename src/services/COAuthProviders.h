#pragma once

#include <string>
#include <vector>

class CProfileStore;

// The OAuth2 providers a mailbox can sign in with, as data: where their POP3
// server is, their authorisation and token endpoints, the scopes POP3 needs
// and the client id this build was given.
//
// Built in: "google" (pop.gmail.com:995, scope https://mail.google.com/) and
// "microsoft" (outlook.office365.com:995, scopes
// https://outlook.office.com/POP.AccessAsUser.All and offline_access). Client
// ids come from the build options TARNWICK_GOOGLE_CLIENT_ID,
// TARNWICK_GOOGLE_CLIENT_SECRET and TARNWICK_MICROSOFT_CLIENT_ID; a mailbox may
// name its own (CMailboxSignIn::m_strClientId).
//
// Further providers may be described in the profile, section
// "OAuth2Providers", values NAME.Server, NAME.Port, NAME.AuthorizationUrl,
// NAME.TokenUrl, NAME.Scopes (blank-separated), NAME.ClientId and
// NAME.ClientSecret, with NAME listed in the value "Names" (blank-separated).
// Their endpoints must be https, or http on 127.0.0.1 (a provider on this
// machine); a described provider with other endpoints is left out.
class COAuthProviders {
public:
    static constexpr const char* kSection = "OAuth2Providers";

    struct SProvider {
        std::string m_strName;  // the word of tarnwick-cli and the profile
        std::string m_strTitle; // shown to the user
        std::string m_strServer;
        int m_nPort = 995;
        std::string m_strAuthorizationUrl;
        std::string m_strTokenUrl;
        std::vector<std::string> m_arrScopes;
        std::string m_strClientId; // of this build ("" when it was given none)
        std::string m_strClientSecret;
    };

    // The built-in providers, then those of the profile (when given).
    static std::vector<SProvider> All(const CProfileStore* profile = nullptr);
    // The provider of that name (any case); false when there is none.
    static bool Find(const std::string& name, SProvider& provider,
                     const CProfileStore* profile = nullptr);
    // The provider whose POP3 server is `host` (letters in any case), for
    // the dialogs' preselection; false for any other server.
    static bool ForServer(const std::string& host, SProvider& provider,
                          const CProfileStore* profile = nullptr);
    // The client id a mailbox signs in with: its own when it has one, else
    // the provider's. "" when there is none: the sign-in then says so and how
    // to set one (kNoClientIdText).
    static std::string ClientId(const SProvider& provider, const std::string& mailboxClientId);
    // Whether a URL may be an endpoint: https, or http to 127.0.0.1.
    static bool EndpointAllowed(const std::string& url);

    static constexpr const char* kNoClientIdText =
        "This build of Tarnwick has no OAuth2 client id for PROVIDER. Register an application "
        "with PROVIDER (see \"Gmail and Outlook\" in the README) and give its client id to the "
        "mailbox (tarnwick-cli account set NAME --client-id ID, or in Amend Mailbox), or sign in "
        "with a token command of another OAuth2 helper";
    // kNoClientIdText with PROVIDER replaced by the provider's title.
    static std::string NoClientIdText(const SProvider& provider);
};
