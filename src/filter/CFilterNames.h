#pragma once

#include <cstdint>
#include <string>

#include "CFilterElement.h"

// The four rule lists, in the order of the workspace tree and of their files.
enum class FilterList : int { Subject = 0, Sender = 1, Header = 2, Friends = 3 };

// The names of the numbers stored in rules (the tables of CFilterTables), as
// the views, the dialogs and tarnwick-cli show them.
class CFilterNames {
public:
    // Index 0..28: the header table's name; -1 with a rule: the rule's
    // m_strHeader; anything else: "".
    static std::string HeaderName(std::int32_t index, const CFilterElement* rule = nullptr);
    // The first table index whose name equals `name` exactly (case counts), or -1.
    static std::int32_t HeaderIndex(const std::string& name);
    // The table's name, or "" for an index outside the table.
    static std::string ConditionName(std::int32_t index);
    static std::string ActionName(std::int32_t index);
    static std::string ActionName(FilterAction action) { return ActionName(Stored(action)); }
    // 0 "Email Address", 1 "Domain Name", anything else "Undefined".
    static std::string AddressPartName(std::int32_t value);
    // The base name of the list's file: "Subject", "Sender", "Header", "Friend".
    static const char* BaseName(FilterList list);
};
