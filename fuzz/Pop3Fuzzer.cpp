// The POP3 client against a server that answers with the fuzzer's bytes: a
// whole session's calls run to their end, whatever the replies, and what
// they give stays within the bounds the client promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CFuzzTransport.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CRawMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks how the replies are cut into reads, the second
    // the message text limit; the rest is what the server sends.
    const std::size_t piece = 1 + data[0] % 64 * (data[0] >= 128 ? 1024 : 1);
    const std::uint64_t textLimit = data[1] % 4 * 512;
    std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    CPop3Connection pop3(std::make_unique<CFuzzTransport>(std::move(input), piece));
    int errors = 0;
    pop3.SetErrorSink([&errors](const std::string& text) {
        if (text.empty())
            std::abort();
        ++errors;
    });
    pop3.SetReplyTimeout(0);
    pop3.SetMessageTextLimit(textLimit);
    if (!pop3.Login("pop.example", "user", "password", 110))
        return 0;
    std::int32_t count = 0, total = 0;
    pop3.QueryStat(count, total);
    CRawMessage message;
    for (int number = 1; number <= 3; ++number) {
        std::uint32_t listed = 0;
        if (pop3.FetchHeader(number, message) && !pop3.SizeOf(number, listed))
            std::abort(); // a header is fetched only for a listed message
        if (pop3.FetchMessage(number, message) && pop3.SizeOf(number, listed) &&
            message.Text().size() > std::uint64_t{listed} * 2 + (2u << 20))
            std::abort();
    }
    pop3.DeleteMessage(1);
    pop3.Quit();
    if (pop3.IsSessionOpen())
        std::abort();
    return 0;
}
