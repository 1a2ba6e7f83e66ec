#pragma once

#include <QString>

#include "dialogs/CNewAccountWiz.h"
#include "forms/CAmendMailbox.h"

// Steps the mailbox dialogs' tests share.

// Takes a New Mailbox Wizard from its first page to the page of the login
// and sign-in method, as a user who types the mailbox's name and server.
inline void WizardToSignIn(CNewAccountWiz& wizard, const QString& name, const QString& server) {
    wizard.NameEdit()->setText(name);
    wizard.next();
    wizard.ServerEdit()->setText(server);
    wizard.next();
}

// The values Amend Mailbox opens with for the mailbox "Home" on
// pop.example.com; each test sets the rest it needs.
inline CAmendMailbox HomeMailbox() {
    CAmendMailbox values;
    values.m_strAccountName = "Home";
    values.m_strServer = "pop.example.com";
    return values;
}
