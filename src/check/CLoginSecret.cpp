#include "CLoginSecret.h"

#include "pop3/CPop3Connection.h"
#include "records/CPopAccounts.h"
#include "services/CAccessTokens.h"
#include "services/CMailboxSignIn.h"

bool CLoginSecret::Prepare(CPopAccounts& account, CPop3Connection& pop3, std::string& secret,
                           std::string& error, CTokenCommand::WaitHook waitHook) const {
    secret.clear();
    const CMailboxSignIn signIn = CMailboxSignIn::Load(m_profile, account.GetAccountName());
    switch (signIn.m_method) {
    case CMailboxSignIn::Method::Password:
    case CMailboxSignIn::Method::Plain: {
        pop3.SetSignIn(signIn.m_method == CMailboxSignIn::Method::Plain
                           ? CPop3Connection::SignIn::Plain
                           : CPop3Connection::SignIn::Password);
        std::string unreadable;
        if (account.ReadPassword(secret, unreadable))
            return true;
        // An empty PASS would only earn "Password not recognized": nothing
        // is sent, and the user reads what is wrong and what to do.
        error = "The stored password cannot be read (" + unreadable +
                "); enter the password again in the mailbox's settings";
        return false;
    }
    case CMailboxSignIn::Method::TokenCommand: {
        pop3.SetSignIn(CPop3Connection::SignIn::Bearer);
        CTokenCommand command;
        command.SetWaitHook(std::move(waitHook));
        return command.Run(signIn.m_strTokenCommand, secret, error);
    }
    case CMailboxSignIn::Method::OAuth2:
        pop3.SetSignIn(CPop3Connection::SignIn::Bearer);
        if (!m_pTokens) {
            error = std::string(CAccessTokens::kSignInAgain) +
                    ": this program cannot refresh the mailbox's access token";
            return false;
        }
        return m_pTokens->AccessToken(account, signIn, secret, error);
    }
    return false;
}
