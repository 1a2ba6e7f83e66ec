#pragma once

#include <QString>

#include "dialogs/CNewAccountWiz.h"

// Takes a New Mailbox Wizard from its first page to the page of the login
// and sign-in method, as a user who types the mailbox's name and server.
inline void WizardToSignIn(CNewAccountWiz& wizard, const QString& name, const QString& server) {
    wizard.NameEdit()->setText(name);
    wizard.next();
    wizard.ServerEdit()->setText(server);
    wizard.next();
}
