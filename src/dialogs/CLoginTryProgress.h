#pragma once

#include "forms/CLoginTry.h"

class CCertificateTrust;
class QWidget;

// Runs a login try with a progress window that says what is being tried and
// has a Cancel button; window messages get through while the server is
// awaited. Used by the New Mailbox Wizard's Finish and Amend Mailbox's Test.
class CLoginTryProgress {
public:
    static CLoginTry::CResult Run(QWidget* parent, CCertificateTrust& trust,
                                  const CLoginTry::CLogin& login);
};
