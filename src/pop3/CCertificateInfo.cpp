#include "CCertificateInfo.h"

std::string CCertificateInfo::NormalFingerprint(std::string_view text) {
    // Accepts what users paste: any case, pairs joined by colons or written
    // together, surrounding blanks. Anything else is not a fingerprint.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const bool joined = text.size() == 95;
    if (!joined && text.size() != 64)
        return "";
    std::string normal;
    normal.reserve(95);
    int digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (joined && i % 3 == 2) {
            if (c != ':')
                return "";
            continue;
        }
        char upper = c;
        if (c >= 'a' && c <= 'f')
            upper = static_cast<char>(c - 'a' + 'A');
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return "";
        if (digits > 0 && digits % 2 == 0)
            normal += ':';
        normal += upper;
        ++digits;
    }
    return normal;
}
