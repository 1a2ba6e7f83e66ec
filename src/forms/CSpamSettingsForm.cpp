/*
 * Carries the spam settings between CSettings and a plain copy that a dialog can edit, and works
 * out from that copy what the dialog enables and when it should warn. CopyIn makes the copy,
 * Controls and DeletesEveryMessage judge it, and CopyBack writes it to the settings. ParseSize
 * reads the text of a size box, and SizeRefusal words the answer when it yields nothing. No state
 * is kept between calls.
 */
#include "CSpamSettingsForm.h"

#include "filter/CFilterText.h"
#include "services/CSettings.h"

// Through ChoiceOf, each action other than 2 becomes the query choice, so a stored 0 appears as
// Query and CopyBack then writes it as 1.
CSpamSettingsForm::CValues CSpamSettingsForm::CopyIn(const CSettings& settings) {
    CValues values;
    values.bSmallCheck = settings.SmallMsgCheck != 0;
    values.nMinSize = settings.MinSize;
    values.nSmallChoice = ChoiceOf(settings.SmallMsgAction);
    values.bLargeCheck = settings.LargeMsgCheck != 0;
    values.nMaxSize = settings.MaxSize;
    values.nLargeChoice = ChoiceOf(settings.LargeMsgAction);
    values.bAttachmentCheck = settings.AttachmentCheck != 0;
    values.nAttachmentChoice = ChoiceOf(settings.AttachmentAction);
    // The three sender tests keep the plain action number instead of a choice, because they can
    // also accept.
    values.nInvalidAction = settings.InvalidAction;
    values.nNotEqualsAction = settings.NotEqualsAction;
    values.nEqualsAction = settings.EqualsAction;
    values.bBlacklistCheck = settings.BlacklistCheck != 0;
    values.nBlacklistChoice = ChoiceOf(settings.BlacklistAction);
    values.bDomainCheck = settings.BlacklistDomainCheck != 0;
    values.bDomainQuery = settings.BListDomainQuery != 0;
    values.bAuthFailCheck = settings.AuthFailCheck != 0;
    values.nAuthFailChoice = ChoiceOf(settings.AuthFailAction);
    values.bProviderSpamCheck = settings.ProviderSpamCheck != 0;
    values.nProviderSpamChoice = ChoiceOf(settings.ProviderSpamAction);
    return values;
}

namespace {

// Unlike ActionOf, which turns each choice but 0 into 1, this keeps the old setting for a number
// outside the range: with a setting of 2, an action of -1 leaves 2.
void TakeAction(std::int32_t action, std::int32_t& setting) {
    if (action >= 0 && action <= 2)
        setting = action;
}

} // namespace

// Sizes and choices are written even when their check is off, so they are still there when the
// user turns it on again.
void CSpamSettingsForm::CopyBack(const CValues& values, CSettings& settings) {
    settings.SmallMsgCheck = values.bSmallCheck ? 1 : 0;
    settings.MinSize = values.nMinSize;
    settings.SmallMsgAction = ActionOf(values.nSmallChoice);
    settings.LargeMsgCheck = values.bLargeCheck ? 1 : 0;
    settings.MaxSize = values.nMaxSize;
    settings.LargeMsgAction = ActionOf(values.nLargeChoice);
    settings.AttachmentCheck = values.bAttachmentCheck ? 1 : 0;
    settings.AttachmentAction = ActionOf(values.nAttachmentChoice);
    TakeAction(values.nInvalidAction, settings.InvalidAction);
    TakeAction(values.nNotEqualsAction, settings.NotEqualsAction);
    TakeAction(values.nEqualsAction, settings.EqualsAction);
    settings.BlacklistCheck = values.bBlacklistCheck ? 1 : 0;
    settings.BlacklistAction = ActionOf(values.nBlacklistChoice);
    settings.BlacklistDomainCheck = values.bDomainCheck ? 1 : 0;
    settings.BListDomainQuery = values.bDomainQuery ? 1 : 0;
    settings.AuthFailCheck = values.bAuthFailCheck ? 1 : 0;
    settings.AuthFailAction = ActionOf(values.nAuthFailChoice);
    settings.ProviderSpamCheck = values.bProviderSpamCheck ? 1 : 0;
    settings.ProviderSpamAction = ActionOf(values.nProviderSpamChoice);
}

// Depends on the values alone, so it has to be called again after a check box or the blacklist
// choice changes. Disabling a control does not clear its value.
CSpamSettingsForm::CControls CSpamSettingsForm::Controls(const CValues& values) {
    CControls controls;
    controls.bMinSizeEnabled = values.bSmallCheck;
    controls.bMaxSizeEnabled = values.bLargeCheck;
    controls.bAttachmentChoiceEnabled = values.bAttachmentCheck;
    controls.bBlacklistChoiceEnabled = values.bBlacklistCheck;
    controls.bBlacklistShown = values.bBlacklistCheck;
    controls.bAuthFailChoiceEnabled = values.bAuthFailCheck;
    controls.bProviderSpamChoiceEnabled = values.bProviderSpamCheck;
    // Only a deleting blacklist can be softened to a query for a domain match.
    controls.bDomainQueryEnabled =
        values.bBlacklistCheck && values.nBlacklistChoice == kChoiceDelete && values.bDomainCheck;
    return controls;
}

// All three conditions must hold: a limit of 1 is not reported, nor is 0 with the query choice.
bool CSpamSettingsForm::DeletesEveryMessage(const CValues& values) {
    return values.bLargeCheck && values.nLargeChoice == kChoiceDelete && values.nMaxSize == 0;
}

// Goes through CopyIn so that stored settings and form values meet the same test.
bool CSpamSettingsForm::DeletesEveryMessage(const CSettings& settings) {
    return DeletesEveryMessage(CopyIn(settings));
}

std::optional<std::uint32_t> CSpamSettingsForm::ParseSize(std::string_view text) {
    const std::string_view digits = CFilterText::Trim(text);
    // Without this test a blank box would skip the loop and come out as 0.
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        // Tested after each digit, so the value entering a step is at most 4294967295 and ten
        // times that plus 9 fits in 64 bits, however long the text. 4294967296 is refused at its
        // last digit, while 007 gives 7.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Only builds the text; putting the former value back in the box is left to the caller.
std::string CSpamSettingsForm::SizeRefusal(std::string_view box, std::uint32_t former) {
    return "Please enter a whole number of bytes from 0 to 4294967295 for \"" + std::string(box) +
           "\". It stays at " + std::to_string(former) + ".";
}
