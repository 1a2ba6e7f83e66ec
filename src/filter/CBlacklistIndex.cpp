#include "CBlacklistIndex.h"

#include "CFilterText.h"

#include <algorithm>
#include <utility>

namespace {

// The start of every suffix of the text in the order of the suffixes, bytes
// compared unsigned (as std::string compares them). Sorts by the first bytes,
// then by ever longer prefixes: suffixes sorted by their first k bytes are
// sorted by their first 2k bytes by ordering on the pair (rank of the first
// k bytes, rank of the k bytes after them), both in linear time.
std::vector<std::uint32_t> SortedSuffixes(std::string_view text) {
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint32_t> sa(n);
    if (n == 0)
        return sa;
    std::vector<std::uint32_t> rank(n);
    std::vector<std::uint32_t> other(n);

    // First by the first two bytes: a key of 257 * 257 values, a suffix of
    // one byte keyed below every longer one that begins with its byte.
    auto key = [&](std::uint32_t i) {
        const std::uint32_t first = static_cast<unsigned char>(text[i]) + 1u;
        const std::uint32_t second = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) + 1u : 0u;
        return first * 257u + second;
    };
    std::vector<std::uint32_t> bucket(257u * 257u + 1u, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        ++bucket[key(i) + 1];
    for (std::size_t b = 1; b < bucket.size(); ++b)
        bucket[b] += bucket[b - 1];
    for (std::uint32_t i = 0; i < n; ++i)
        sa[bucket[key(i)]++] = i;
    bucket = std::vector<std::uint32_t>();
    std::uint32_t classes = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        if (j > 0 && key(sa[j]) != key(sa[j - 1]))
            ++classes;
        rank[sa[j]] = classes;
    }
    ++classes;

    std::vector<std::uint32_t> count;
    for (std::uint32_t k = 2; classes < n; k <<= 1) {
        // Ordered by the second half: the suffixes of at most k bytes have an
        // empty one and come first (their first half already tells them
        // apart); the rest follow in the order of the suffix k further on.
        std::uint32_t p = 0;
        for (std::uint32_t i = n - std::min(k, n); i < n; ++i)
            other[p++] = i;
        for (std::uint32_t j = 0; j < n; ++j)
            if (sa[j] >= k)
                other[p++] = sa[j] - k;
        // A stable counting sort by the first half keeps that order within
        // each class.
        count.assign(classes + 1, 0);
        for (std::uint32_t i = 0; i < n; ++i)
            ++count[rank[i] + 1];
        for (std::uint32_t c = 1; c <= classes; ++c)
            count[c] += count[c - 1];
        for (std::uint32_t j = 0; j < n; ++j)
            sa[count[rank[other[j]]]++] = other[j];

        auto second = [&](std::uint32_t i) { return i + k < n ? rank[i + k] + 1 : 0u; };
        other[sa[0]] = 0;
        for (std::uint32_t j = 1; j < n; ++j) {
            const std::uint32_t a = sa[j - 1];
            const std::uint32_t b = sa[j];
            const bool same = rank[a] == rank[b] && second(a) == second(b);
            other[b] = other[a] + (same ? 0 : 1);
        }
        classes = other[sa[n - 1]] + 1;
        std::swap(rank, other);
        if (k > n)
            break;
    }
    return sa;
}

} // namespace

void CBlacklistIndex::Build(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = CFilterText::ToLowerAscii(c);
    std::vector<std::uint32_t> suffixes = SortedSuffixes(folded);
    m_strFolded = std::move(folded);
    m_arrSuffixes = std::move(suffixes);
}

void CBlacklistIndex::Clear() {
    m_strFolded = std::string();
    m_arrSuffixes = std::vector<std::uint32_t>();
}

bool CBlacklistIndex::Contains(std::string_view text) const {
    if (text.empty())
        return true;
    std::string pattern(text);
    for (char& c : pattern)
        c = CFilterText::ToLowerAscii(c);
    const std::string_view folded = m_strFolded;
    // The first suffix not below the pattern; the pattern occurs when that
    // suffix begins with it.
    const auto found =
        std::lower_bound(m_arrSuffixes.begin(), m_arrSuffixes.end(), pattern,
                         [&](std::uint32_t start, const std::string& p) {
                             return folded.substr(start, p.size()) < std::string_view(p);
                         });
    return found != m_arrSuffixes.end() &&
           folded.substr(*found, pattern.size()) == std::string_view(pattern);
}
