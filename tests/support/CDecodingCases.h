#pragma once

#include <string>
#include <vector>

// Stored header values and how each front end shows them: decoded with its
// control characters kept, on one line with each control character as '?'
// (a terminal, the activity log), and escaped for a tab-separated listing.
// Shared by the tests of the decoding, of tarnwick-cli and of the log.
struct CDecodingCase {
    const char* pszLabel;
    std::string strStored;
    std::string strDecoded;
    std::string strLine;
    std::string strTsv;
};

inline const std::vector<CDecodingCase>& DecodingCases() {
    static const std::vector<CDecodingCase> cases = {
        {"plain ASCII", "Weekly report", "Weekly report", "Weekly report", "Weekly report"},
        {"q word, utf-8", "=?UTF-8?Q?Ren=C3=A9e?= <renee@example.org>",
         "Ren\u00e9e <renee@example.org>", "Ren\u00e9e <renee@example.org>",
         "Ren\u00e9e <renee@example.org>"},
        {"q word next to text", "=?utf-8?q?Gr=C3=BC=C3=9Fe?= aus Berlin",
         "Gr\u00fc\u00dfe aus Berlin", "Gr\u00fc\u00dfe aus Berlin", "Gr\u00fc\u00dfe aus Berlin"},
        {"b words, latin-1 next to utf-8", "=?iso-8859-1?b?S/Zsbg==?= =?UTF-8?B?4oKs?=",
         "K\u00f6ln\u20ac", "K\u00f6ln\u20ac", "K\u00f6ln\u20ac"},
        {"koi8-r", "=?koi8-r?b?8NLJ18XU?=", "\u041f\u0440\u0438\u0432\u0435\u0442",
         "\u041f\u0440\u0438\u0432\u0435\u0442", "\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"unknown charset keeps its ASCII", "=?x-nonsense?q?abc=E9?= z", "abc? z", "abc? z",
         "abc? z"},
        {"raw utf-8", "caf\xc3\xa9", "caf\u00e9", "caf\u00e9", "caf\u00e9"},
        {"invalid utf-8", "ol\xe9 \xff!", "ol\uFFFD \uFFFD!", "ol\uFFFD \uFFFD!",
         "ol\uFFFD \uFFFD!"},
        {"broken encoded word stays as text", "=?utf-8?b?invalid", "=?utf-8?b?invalid",
         "=?utf-8?b?invalid", "=?utf-8?b?invalid"},
        {"unfinished encoded word", "=?utf-8?q?caf=C3=A9", "=?utf-8?q?caf=C3=A9",
         "=?utf-8?q?caf=C3=A9", "=?utf-8?q?caf=C3=A9"},
        {"escape sequence inside an encoded word",
         "=?utf-8?q?red=1B[31malert?=", "red\x1b[31malert", "red?[31malert", "red\\x1B[31malert"},
        {"line break inside an encoded word", "=?utf-8?b?b25lDQp0d28=?=", "one\r\ntwo", "one??two",
         "one\\r\\ntwo"},
        {"raw escape and backslash", "one\x1btwo\\three", "one\x1btwo\\three", "one?two\\three",
         "one\\x1Btwo\\\\three"},
        {"C1 control in utf-8", "x\xc2\x9by", "x\xc2\x9by", "x?y", "x\\x9By"},
        {"NUL byte", std::string("before\0after", 12), "before\uFFFDafter", "before\uFFFDafter",
         "before\uFFFDafter"},
    };
    return cases;
}
