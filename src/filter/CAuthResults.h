#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One Authentication-Results header value, read by its grammar: the
// authserv-id of the server that wrote it, an optional version, then
// "; method=result" items, each with an optional "reason=" and properties
// such as "header.from=example.com" or "smtp.mailfrom=a@example.com".
// Comments in parentheses (nested, with backslash escapes) are skipped
// wherever blanks may stand; quoted strings may stand for any value.
//
// The reader takes one pass over at most kMaxValue bytes and keeps at most
// kMaxResults results: what lies beyond is not read. Anything that does not
// follow the grammar (a missing "=", an unclosed comment or quote, stray
// punctuation) loses only the item it stands in; the reader never fails.
//
// Some servers (Microsoft's) write no authserv-id and begin with the first
// result; such a value reads with an empty authserv-id.
class CAuthResults {
public:
    static constexpr std::size_t kMaxValue = 16 * 1024;
    static constexpr std::size_t kMaxResults = 64;

    struct CResult {
        std::string strMethod; // lower case, without a "/version"
        std::string strResult; // lower case
        std::string strReason; // as written, quotes removed
        // ptype.property and value as written, e.g. {"header.from", "example.com"}.
        std::vector<std::pair<std::string, std::string>> arrProperties;

        bool operator==(const CResult&) const = default;
    };

    static CAuthResults Read(std::string_view value);

    // The first result of the method (lower case), or nullptr.
    const CResult* Find(std::string_view method) const;
    // Whether any result of the method is `result` (both lower case).
    bool Has(std::string_view method, std::string_view result) const;

    std::string m_strAuthservId; // as written; "" when the value begins with a result
    std::vector<CResult> m_arrResults;
};
