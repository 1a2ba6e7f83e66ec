// A blacklist file's bytes into the blacklist text, and look-ups in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "filter/CBlacklistText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = CBlacklistText::Decode(bytes);
    // Every line of the text ends with CR LF, and normalising it again
    // changes nothing.
    if (!text.empty() && text.compare(text.size() - 2, 2, "\r\n") != 0)
        std::abort();
    if (CBlacklistText::NormaliseLineEnds(text) != text)
        std::abort();
    // The first line is in the text; an entry put in front is found.
    const std::string first = text.substr(0, text.find("\r\n"));
    if (!first.empty() && !CBlacklistText::Contains(text, first))
        std::abort();
    std::string grown = text;
    CBlacklistText::Prepend(grown, "fuzz@example.org");
    if (!CBlacklistText::Contains(grown, "FUZZ@example.ORG"))
        std::abort();
    // Look-ups of pieces of the input itself.
    CBlacklistText::Contains(text, bytes.substr(0, size / 2));
    return 0;
}
