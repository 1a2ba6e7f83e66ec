#pragma once

#include <string>

#include "CRuleList.h"

// The bytes of a rule file: a 32-bit count, then each rule as a
// "CFilterElement" object (the class named before the first rule, referred
// to by number before the others) with its fields in file order.
class CRuleFile {
public:
    static std::string Bytes(const CRuleList& list);

    // Appends the rules stored in `bytes` to the list. Returns false, with a
    // one-line reason, when the bytes are damaged: another class or schema,
    // fewer rules than the count says, or bytes after the last rule. A count
    // of 0 or less reads no rules and is no damage, whatever follows it.
    // The rules read before the damage are appended all the same. The count
    // is never used to reserve memory.
    static bool Parse(const std::string& bytes, CRuleList& list, bool keepHits, std::string& error);
};
