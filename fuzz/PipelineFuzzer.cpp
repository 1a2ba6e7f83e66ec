// The pipelined reading of one session against a server that answers with
// the fuzzer's bytes: the capability list, STAT, the UIDL listing, the size
// list, headers, a download, a deletion and QUIT, sent ahead of their
// replies through the reply framer (or one at a time), each reply read in its
// place whatever the bytes, within the bounds the readers promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CFuzzTransport.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CRawMessage.h"
#include "pop3/CUidList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks how the replies are cut into reads, the second
    // the window (none, a small one that must be refilled, or the full one)
    // and whether the ids are asked for; the rest is what the server sends.
    const std::size_t piece = 1 + data[0] % 64 * (data[0] >= 128 ? 4096 : 1);
    const int mode = data[1] % 3;
    const bool uids = (data[1] & 0x80) != 0;
    std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    CPop3Connection pop3(std::make_unique<CFuzzTransport>(std::move(input), piece));
    pop3.SetErrorSink([](const std::string& text) {
        if (text.empty())
            std::abort();
    });
    pop3.SetReplyTimeout(0);
    if (!pop3.Login("pop.example", "user", "password", 110))
        return 0;
    pop3.QueryCapabilities();
    {
        using Kind = CPop3Pipeline::Kind;
        CPop3Pipeline pipeline(pop3, mode != 0, mode == 1 ? 24 : CPop3Pipeline::kMaxCommandBytes);
        pipeline.Queue(Kind::Stat);
        if (uids)
            pipeline.Queue(Kind::Uidl);
        pipeline.Queue(Kind::SizeStat);
        pipeline.Queue(Kind::List);
        for (int number = 1; number <= 3; ++number)
            pipeline.Queue(Kind::Top, number);
        std::int32_t count = 0, total = 0;
        pipeline.ReadStat(count, total);
        CUidList ids;
        if (uids && pipeline.ReadUids(count, ids) &&
            (ids.size() != static_cast<std::size_t>(count) || !ids.AllDifferent()))
            std::abort(); // ids are used only one per message, each once
        if (pipeline.ReadSizeStat())
            pipeline.ReadList();
        CRawMessage header;
        for (int number = 1; number <= 3; ++number) {
            std::uint32_t listed = 0;
            const int head = pipeline.HasHead() ? pipeline.HeadNumber() : 0;
            if (pipeline.ReadText(header) && !pop3.SizeOf(head, listed))
                std::abort(); // a text is read only for a listed message
            if (number == 1) {
                pipeline.Queue(Kind::Retr, 2, true);
                pipeline.Queue(Kind::Dele, 1, true);
            }
        }
        while (pipeline.HasHead() && pipeline.HeadKind() != Kind::Retr &&
               pipeline.HeadKind() != Kind::Dele)
            pipeline.Discard();
        CRawMessage message;
        if (pipeline.HasHead() && pipeline.HeadKind() == Kind::Retr)
            pipeline.ReadText(message);
        if (pipeline.HasHead() && pipeline.HeadKind() == Kind::Dele)
            pipeline.ReadDele();
        pipeline.Queue(Kind::Quit, 0, true);
        while (pipeline.HasHead()) {
            if (pipeline.HeadKind() == Kind::Quit)
                pipeline.ReadQuit();
            else
                pipeline.Discard();
        }
    }
    pop3.Quit();
    if (pop3.IsSessionOpen())
        std::abort();
    return 0;
}
