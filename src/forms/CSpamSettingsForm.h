#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CSettings;

// The rules of the spam filter settings form, which works on a copy of the
// spam settings: the copy taken from the settings and given back, which
// controls are enabled or shown for the values, and what a size box accepts.
//
// The size tests, the attachment test and the provider's two verdicts offer "Delete the item"
// (choice 0) and "Query the item" (choice 1), the opposite order of the action numbers.
class CSpamSettingsForm {
public:
    struct CValues {
        bool bSmallCheck = false;
        std::uint32_t nMinSize = 0;
        int nSmallChoice = 0;
        bool bLargeCheck = false;
        std::uint32_t nMaxSize = 0;
        int nLargeChoice = 0;
        bool bAttachmentCheck = false;
        int nAttachmentChoice = 0;
        // Actions (0 accept, 1 query, 2 delete) of the three sender tests.
        std::int32_t nInvalidAction = 0;
        std::int32_t nNotEqualsAction = 0;
        std::int32_t nEqualsAction = 0;
        bool bBlacklistCheck = false;
        int nBlacklistChoice = 0;
        bool bDomainCheck = false;
        bool bDomainQuery = false;
        // The two tests on what the user's mail server judged.
        bool bAuthFailCheck = false;
        int nAuthFailChoice = 0;
        bool bProviderSpamCheck = false;
        int nProviderSpamChoice = 0;

        bool operator==(const CValues&) const = default;
    };

    struct CControls {
        bool bMinSizeEnabled = false; // the size box and its two choices
        bool bMaxSizeEnabled = false;
        bool bAttachmentChoiceEnabled = false;
        bool bBlacklistChoiceEnabled = false;
        // The item count, "Edit", the domain check box and the editor.
        bool bBlacklistShown = false;
        bool bDomainQueryEnabled = false;
        bool bAuthFailChoiceEnabled = false;
        bool bProviderSpamChoiceEnabled = false;
    };

    static constexpr int kChoiceDelete = 0;
    static constexpr int kChoiceQuery = 1;

    static CValues CopyIn(const CSettings& settings);
    // Writes every value back. An action outside 0..2 in a drop-down list
    // (nothing selected) leaves that setting as it was.
    static void CopyBack(const CValues& values, CSettings& settings);
    static CControls Controls(const CValues& values);

    static int ChoiceOf(std::int32_t action) { return action == 2 ? kChoiceDelete : kChoiceQuery; }
    static std::int32_t ActionOf(int choice) { return choice == kChoiceDelete ? 2 : 1; }

    // "If the email is larger than 0 bytes" with "Delete the item": every
    // message is larger, so every new message would be deleted on the server
    // unseen. The form and tarnwick-cli ask before they keep such a setting.
    static bool DeletesEveryMessage(const CValues& values);
    static bool DeletesEveryMessage(const CSettings& settings);
    static constexpr const char* kEveryMessageWarning =
        "Every message is larger than 0 bytes: with \"If the email is larger than 0 bytes\" and "
        "\"Delete the item\", Tarnwick deletes every new message on the server before you see "
        "it.";

    // An unsigned 32-bit whole number in decimal, blanks around it allowed;
    // nothing for anything else (signs, fractions, letters, too large).
    static std::optional<std::uint32_t> ParseSize(std::string_view text);
    // The message for a size box that holds no such number; the box keeps
    // `former`.
    static std::string SizeRefusal(std::string_view box, std::uint32_t former);
};
