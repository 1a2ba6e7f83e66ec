#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The names of the numbers stored in rules. Their order is part of the rule
// file format: never reorder, only append.
class CFilterTables {
public:
    // Index 0 is the empty name, never offered.
    static constexpr std::array<std::string_view, 16> kConditionNames{
        "",
        "Contains",
        "Does not contain",
        "Contains word",
        "Equals",
        "Does not equal",
        "Starts with",
        "Does not start with",
        "Ends with",
        "Does not end with",
        "Is blank",
        "Is not blank",
        "Is uppercase",
        "Starts with a number",
        "Is present",
        "Is missing",
    };

    static constexpr std::array<std::string_view, 3> kActionNames{"Accept", "Query", "Delete"};

    static constexpr std::array<std::string_view, 29> kHeaderNames{
        "Cc",
        "Comments",
        "Content-Type",
        "Content-Transfer-Encoding",
        "Date",
        "Delivered-To",
        "Errors-To",
        "From",
        "In-Reply-To",
        "Message-Id",
        "MIME-Version",
        "Organization",
        "Priority",
        "Received",
        "Reply-To",
        "Return-Path",
        "Sender",
        "Subject",
        "To",
        "X-Complain-To",
        "X-Advertisement",
        "X-Authentication-Warning",
        "X-BulkEmail",
        "X-Distribution",
        "X-Info",
        "X-Mailer",
        "X-Removal",
        "X-Sender",
        "X-1",
    };

    static constexpr std::string_view kAddressPartNames[] = {"Email Address", "Domain Name",
                                                             "Undefined"};

    // The table's entry, or "" when the index is outside it.
    template <std::size_t N>
    static std::string_view NameAt(const std::array<std::string_view, N>& table,
                                   std::int32_t index) {
        if (index < 0 || static_cast<std::size_t>(index) >= N)
            return {};
        return table[static_cast<std::size_t>(index)];
    }
};
