#pragma once

#include <string>
#include <string_view>

// A message text that a list of rules is tested against: trimmed of white
// space and folded to lower case once, so that each rule compares without
// copying or folding the text again.
class CTestedText {
public:
    CTestedText() = default;
    explicit CTestedText(std::string_view text);

    const std::string& Value() const { return m_strValue; }
    const std::string& Lower() const { return m_strLower; }

private:
    std::string m_strValue;
    std::string m_strLower;
};
