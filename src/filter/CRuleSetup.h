#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CRuleListKind.h"

class CFilterElement;
class CFilterEngine;

// The rules of the Filter Setup dialog, which edits one rule: what it
// offers and shows for each rule list, which conditions compare a text, what
// it refuses, and what OK stores into the rule.
class CRuleSetup {
public:
    // What the dialog's controls hold.
    struct CFields {
        std::int32_t nCondition = 0;
        std::int32_t nAction = 0;
        bool bCaseMatters = false;
        std::int32_t nAddressPart = 0; // Sender and Friends
        std::string strHeader;         // Header: the name as typed or chosen
        std::string strValue;
    };

    // The conditions the dialog offers, in order. Friends take "Equals" and
    // "Contains"; the Subject and Sender lists all but "Is present" and "Is
    // missing", which only a header can be; the Header list all fifteen.
    // A rule read from a file may hold a condition its list does not offer:
    // that one is offered too (at the end), so that OK never changes it
    // behind the user's back.
    static std::vector<std::int32_t> Conditions(CRuleListKind kind, std::int32_t current);
    // The condition selected when the dialog opens without a usable one.
    static constexpr std::int32_t kFirstSelected = 2;

    static bool AddressPartShown(CRuleListKind kind) {
        return kind == CRuleListKind::Sender || kind == CRuleListKind::Friends;
    }
    static bool HeaderShown(CRuleListKind kind) { return kind == CRuleListKind::Header; }
    static bool ActionShown(CRuleListKind kind) { return kind != CRuleListKind::Friends; }
    static bool PictureShown(CRuleListKind kind) { return kind == CRuleListKind::Friends; }
    // Conditions 10 ("Is blank") to 15 ("Is missing") compare with nothing:
    // the comparison text and "Case Matters" are hidden for them.
    static bool ComparesText(std::int32_t condition) { return condition < 10 || condition > 15; }

    // The fields of a rule as the dialog opens with them.
    static CFields Load(const CFilterEngine& engine, CRuleListKind kind,
                        const CFilterElement& rule);
    // Why OK is refused ("" when it is not): a friend without a comparison
    // text, or a header rule whose header name is blank.
    static std::string Refusal(const CFilterEngine& engine, CRuleListKind kind,
                               const CFields& fields);
    // What OK stores: condition and case; the trimmed header name with its
    // table index (a name outside the table kept in m_strHeader) or the
    // address part; the comparison text ("" for conditions 10 to 15); the
    // action.
    static void Store(const CFilterEngine& engine, CRuleListKind kind, const CFields& fields,
                      CFilterElement& rule);
};
