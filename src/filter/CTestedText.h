#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A message text that a list of rules is tested against: trimmed of white
// space and folded to lower case once, so that each rule compares without
// copying or folding the text again. Both forms share one buffer.
class CTestedText {
public:
    CTestedText() = default;
    explicit CTestedText(std::string_view text);
    // A header value as the header rules read it: every CR LF removed, tabs
    // turned into spaces, then trimmed.
    static CTestedText Unfolded(std::string_view raw);

    std::string_view Value() const { return {m_strBuffer.data() + m_nStart, m_nLength}; }
    std::string_view Lower() const {
        return {m_strBuffer.data() + m_nStart + m_nLength, m_nLength};
    }

private:
    // m_strBuffer holds the untrimmed text: trims it and appends the folded copy.
    void Finish();

    std::string m_strBuffer;
    std::size_t m_nStart = 0;
    std::size_t m_nLength = 0;
};
