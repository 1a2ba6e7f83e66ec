#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A look-up index over one blacklist text: whether a text occurs anywhere in
// it, ASCII letter case ignored, line ends and all, exactly as a search of
// the whole text would answer. It holds the text with its letters folded to
// lower case and the start of every suffix of that text in sorted order, so
// a look-up is a binary search (a few dozen comparisons of the looked-up
// text) instead of a pass over the whole blacklist.
//
// Building takes time linear in the text for every doubling of the longest
// repeated run in it (at most about 22 passes for a text of 4 MB of one
// letter) and five bytes per byte of text, during the build three more.
class CBlacklistIndex {
public:
    // Indexes the text; whatever was indexed before is dropped.
    void Build(std::string_view text);
    void Clear();

    // The text occurs in the indexed text, ASCII letter case ignored. The
    // empty text occurs in every text.
    bool Contains(std::string_view text) const;

private:
    std::string m_strFolded;
    std::vector<std::uint32_t> m_arrSuffixes;
};
