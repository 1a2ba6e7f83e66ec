#include "CAuthResults.h"

#include "CFilterText.h"

namespace {

constexpr std::size_t kMaxProperties = 16;

enum class Kind { End, Word, Quoted, Semicolon, Equals, Slash };

struct CToken {
    Kind kind = Kind::End;
    std::string text;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EndsWord(char c) {
    return IsBlank(c) || c == '(' || c == ')' || c == '"' || c == ';' || c == '=' || c == '/';
}

// The tokens of a value, one at a time, with blanks and comments skipped.
// Every byte is looked at once.
class CLexer {
public:
    explicit CLexer(std::string_view text) : m_text(text) {}

    CToken Next() {
        if (m_bPeeked) {
            m_bPeeked = false;
            return std::move(m_peeked);
        }
        return Read();
    }
    const CToken& Peek() {
        if (!m_bPeeked) {
            m_peeked = Read();
            m_bPeeked = true;
        }
        return m_peeked;
    }

private:
    CToken Read() {
        SkipBlanksAndComments();
        if (m_nPos >= m_text.size())
            return {};
        const char c = m_text[m_nPos];
        switch (c) {
        case ';':
            ++m_nPos;
            return {Kind::Semicolon, {}};
        case '=':
            ++m_nPos;
            return {Kind::Equals, {}};
        case '/':
            ++m_nPos;
            return {Kind::Slash, {}};
        case '"':
            return ReadQuoted();
        default:
            break;
        }
        const std::size_t start = m_nPos;
        while (m_nPos < m_text.size() && !EndsWord(m_text[m_nPos]))
            ++m_nPos;
        return {Kind::Word, std::string(m_text.substr(start, m_nPos - start))};
    }

    void SkipBlanksAndComments() {
        while (m_nPos < m_text.size()) {
            const char c = m_text[m_nPos];
            // A closing parenthesis without its opening one is dropped.
            if (IsBlank(c) || c == ')') {
                ++m_nPos;
            } else if (c == '(') {
                SkipComment();
            } else {
                return;
            }
        }
    }

    // An unclosed comment runs to the end of the value.
    void SkipComment() {
        std::size_t depth = 0;
        while (m_nPos < m_text.size()) {
            const char c = m_text[m_nPos++];
            if (c == '\\')
                ++m_nPos;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
        }
    }

    // An unclosed quoted string ends the value: what follows its quote
    // mark is all inside it.
    CToken ReadQuoted() {
        std::string text;
        for (++m_nPos; m_nPos < m_text.size(); ++m_nPos) {
            char c = m_text[m_nPos];
            if (c == '"') {
                ++m_nPos;
                return {Kind::Quoted, std::move(text)};
            }
            if (c == '\\') {
                if (++m_nPos >= m_text.size())
                    break;
                c = m_text[m_nPos];
            }
            text += c;
        }
        m_nPos = m_text.size();
        return {};
    }

    std::string_view m_text;
    std::size_t m_nPos = 0;
    CToken m_peeked;
    bool m_bPeeked = false;
};

bool IsValue(const CToken& token) {
    return token.kind == Kind::Word || token.kind == Kind::Quoted;
}

void SkipItem(CLexer& lexer, CToken& token) {
    while (token.kind != Kind::Semicolon && token.kind != Kind::End)
        token = lexer.Next();
}

// One "method[/version]=result" with its reason and properties, starting at
// `token`; `token` is left on the ";" or the end after it. False when the
// item is no result.
bool ReadResult(CLexer& lexer, CToken& token, CAuthResults::CResult& result) {
    if (token.kind != Kind::Word)
        return false;
    result.strMethod = CFilterText::ToLower(token.text);
    token = lexer.Next();
    if (token.kind == Kind::Slash) {
        token = lexer.Next();
        if (token.kind == Kind::Word)
            token = lexer.Next();
    }
    if (token.kind != Kind::Equals)
        return false; // "none", or a method without a result
    token = lexer.Next();
    if (!IsValue(token))
        return false;
    result.strResult = CFilterText::ToLower(token.text);
    token = lexer.Next();
    while (token.kind == Kind::Word) {
        std::string name = std::move(token.text);
        token = lexer.Next();
        if (token.kind != Kind::Equals)
            continue; // a stray word: the next one may begin a property
        token = lexer.Next();
        if (!IsValue(token))
            continue;
        if (CFilterText::EqualsNoCase(name, "reason"))
            result.strReason = std::move(token.text);
        else if (result.arrProperties.size() < kMaxProperties)
            result.arrProperties.emplace_back(std::move(name), std::move(token.text));
        token = lexer.Next();
    }
    return true;
}

} // namespace

CAuthResults CAuthResults::Read(std::string_view value) {
    if (value.size() > kMaxValue) {
        // A cut item could read as another result: keep whole items only.
        value = value.substr(0, kMaxValue);
        const std::size_t lastItem = value.rfind(';');
        value = value.substr(0, lastItem == std::string_view::npos ? 0 : lastItem);
    }
    CAuthResults results;
    CLexer lexer(value);
    CToken token = lexer.Next();
    const Kind after = lexer.Peek().kind;
    if (IsValue(token) && after != Kind::Equals && after != Kind::Slash) {
        results.m_strAuthservId = token.text;
        // A version number, or anything else, up to the first result.
        SkipItem(lexer, token);
    }
    while (token.kind != Kind::End && results.m_arrResults.size() < kMaxResults) {
        if (token.kind == Kind::Semicolon) {
            token = lexer.Next();
            continue;
        }
        CResult result;
        if (ReadResult(lexer, token, result))
            results.m_arrResults.push_back(std::move(result));
        SkipItem(lexer, token);
    }
    return results;
}

const CAuthResults::CResult* CAuthResults::Find(std::string_view method) const {
    for (const CResult& result : m_arrResults)
        if (result.strMethod == method)
            return &result;
    return nullptr;
}

bool CAuthResults::Has(std::string_view method, std::string_view result) const {
    for (const CResult& found : m_arrResults)
        if (found.strMethod == method && found.strResult == result)
            return true;
    return false;
}
