/*
 * Turns the senders of chosen messages into friend rules or blacklist entries. Run carries the
 * whole command: it asks, has AddSenders walk the messages, confirms the counts and then calls
 * Save. Each From text goes through TakeAddress, and AddAddress tests the address again because it
 * can also be called alone. The engine, the settings and the message records belong to the watcher
 * and are changed in place, so the changes are in memory before Save writes them.
 */
#include "CAddSender.h"

#include <cctype>

#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "filter/CFilterText.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CWatcherHost.h"

namespace {
// Returns the first problem found, so the order of the tests decides which one is reported: a lone
// "@" is MatchesEverySender, not NoAddress. Control characters are looked for in the untrimmed
// text, so one at either end counts too.
CAddSender::AddressProblem ProblemOf(const std::string& address) {
    if (CFilterText::Trim(address).empty())
        return CAddSender::AddressProblem::Blank;
    bool letterOrDigit = false;
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F)
            return CAddSender::AddressProblem::ControlCharacters;
        letterOrDigit = letterOrDigit || std::isalnum(c);
    }
    if (CFilterText::Trim(address).size() < 2 || !letterOrDigit)
        return CAddSender::AddressProblem::MatchesEverySender;
    // A display name alone ("undisclosed sender", "Bob Smith") names no
    // mailbox: an address has an '@' with a domain after it, a domain has a
    // dot, and neither holds a blank.
    const bool blank = address.find_first_of(" \t") != std::string::npos;
    // The last '@' decides. "bob@" has nothing after it and fails, "bob@example" passes without a
    // dot, and "example.com" passes as a bare domain.
    const auto at = address.rfind('@');
    const bool hasDomain =
        at != std::string::npos ? at + 1 < address.size() : address.find('.') != std::string::npos;
    if (blank || !hasDomain)
        return CAddSender::AddressProblem::NoAddress;
    return CAddSender::AddressProblem::None;
}
} // namespace

CAddSender::AddressProblem CAddSender::TakeAddress(const std::string& from, std::string& address) {
    // The address is set before it is judged, so a caller has the extracted text even when a
    // problem is returned.
    address = CFilterText::ExtractAddress(from);
    return ProblemOf(address);
}

std::string CAddSender::QuestionText(Target target) {
    return target == Target::Friends
               ? "Are you sure you want to add the selected email sender(s) to the Friends List?"
               : "Are you sure you want to add the selected email sender(s) to the blacklist?";
}

std::string CAddSender::CountText(Target target, int count, int skipped) {
    const char* list = target == Target::Friends ? "Friends List" : "blacklist";
    // Only a count of exactly 1 takes the singular; zero reads "0 sender(s) added to blacklist".
    std::string text =
        std::to_string(count) + (count == 1 ? " sender added to " : " sender(s) added to ") + list;
    if (skipped == 1)
        text += "\n1 sender was left out: it has no e-mail address or domain name";
    else if (skipped > 1)
        text += "\n" + std::to_string(skipped) +
                " senders were left out: they have no e-mail address or domain name";
    return text;
}

bool CAddSender::AddAddress(Target target, const std::string& address) {
    if (ProblemOf(address) != AddressProblem::None)
        return false;
    CFilterEngine& engine = m_watcher.Engine();
    if (target == Target::Blacklist) {
        engine.AddToBlacklist(address);
        return true;
    }
    // A null result means that no rule was made, which the caller sees as false.
    return engine.AddFriend(address, &m_watcher.Host()) != nullptr;
}

int CAddSender::AddSenders(Target target, int account, const std::vector<int>& messages,
                           std::vector<int>* marked, int* skipped) {
    CPopAccounts* mailbox = m_watcher.AccountAt(account);
    if (!mailbox)
        return 0;
    int count = 0;
    for (int index : messages) {
        CMessageInfo* record = mailbox->MessageAt(index);
        // The first index without a message ends the walk, but what earlier indexes did stays.
        // With two messages, {0, 5, 1} handles only message 0.
        if (!record)
            break;
        std::string address;
        if (TakeAddress(std::string(record->GetFrom()), address) == AddressProblem::None) {
            // A friend rule that could not be made still counts, as the
            // user was told of it ("Out of memory").
            AddAddress(target, address);
            ++count;
        } else if (skipped) {
            ++*skipped;
        }
        // This stands outside the address test. For three messages of which the second has no
        // usable From, the count is 2 and skipped is 1, but all three indexes go into marked.
        if (target == Target::Blacklist) {
            record->m_dwFlags |= MI_DELETE;
            if (marked)
                marked->push_back(index);
        }
    }
    return count;
}

bool CAddSender::Save(Target target) {
    if (target == Target::Friends) {
        // The result is held so that the settings are written even when saving the filters fails.
        // In both orders the return value speaks for the filters alone.
        const bool saved = m_watcher.SaveFilters();
        m_watcher.SaveSettings();
        return saved;
    }
    m_watcher.SaveSettings();
    return m_watcher.SaveFilters();
}

CAddSender::CResult CAddSender::Run(Target target, int account, const std::vector<int>& messages,
                                    const Ask& ask, const Confirm& confirm) {
    CSettings& settings = m_watcher.Settings();
    const bool friends = target == Target::Friends;
    // These are references into the live settings, so the assignments below change what Save later
    // writes.
    std::int32_t& noQuery = friends ? settings.NoQueryFriendThis : settings.NoQueryBlackThis;
    std::int32_t& noConfirm = friends ? settings.NoConfirmFriendThis : settings.NoConfirmBlackThis;

    CResult result;
    if (ask && noQuery == 0) {
        bool dontAskAgain = false;
        const bool yes = ask(QuestionText(target), dontAskAgain);
        noQuery = dontAskAgain ? 1 : 0;
        // Leaving here returns the default result, with bAnswered still false and nothing added or
        // marked.
        if (!yes)
            return result;
    }
    result.bAnswered = true;
    // The confirmation belongs to an add that met its mailbox and messages.
    const bool bReached = m_watcher.AccountAt(account) != nullptr && !messages.empty();
    result.nAdded = AddSenders(target, account, messages, &result.arrMarked, &result.nSkipped);
    // The test is on the list of messages, not on the count: if every sender was skipped, the
    // confirmation still appears and reports 0 added.
    if (bReached && confirm && noConfirm == 0) {
        bool dontShowAgain = false;
        confirm(CountText(target, result.nAdded, result.nSkipped), dontShowAgain);
        noConfirm = dontShowAgain ? 1 : 0;
    }
    result.bSaved = Save(target);
    return result;
}
