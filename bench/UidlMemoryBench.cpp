// The memory a sound UIDL listing takes while it is read and kept, against
// the listing's own size, for listings up to the reader's 64 MB bound. The
// target: at most 2.5 times the listing (the reply's buffer becomes the list
// of ids; what stays above the listing is the buffer's growth, which the
// allocator keeps for later use; a string and a hash-set node per id took
// about six times as much).
//
// Usage: tarnwick_bench_uidl_memory   (prints the figures, exit 1 when a target is missed)
#include <cstdio>
#include <string>

#include "CFakePop3Server.h"
#include "CPeakMemory.h"
#include "pop3/CPop3Connection.h"
#include "pop3/CPop3Pipeline.h"
#include "pop3/CUidList.h"

namespace {

constexpr double kTarget = 2.5;

// Ids of 70 characters, the longest a listing may hold, so that the listing
// is as close to its bound as the count allows.
std::string Listing(int ids) {
    std::string listing = "+OK\r\n";
    listing.reserve(static_cast<std::size_t>(ids) * 80);
    for (int n = 1; n <= ids; ++n) {
        const std::string number = std::to_string(n);
        listing += number + " " + number + std::string(70 - number.size(), 'x') + "\r\n";
    }
    return listing + ".\r\n";
}

bool Measure(int ids) {
    std::string listing = Listing(ids);
    const double listingBytes = static_cast<double>(listing.size());
    CFakePop3Server server;
    server.Send("+OK ready\r\n")
        .Reply("USER u\r\n", "+OK\r\n")
        .Reply("PASS p\r\n", "+OK\r\n")
        .Reply("STAT\r\n", "+OK " + std::to_string(ids) + " 1000\r\n")
        .Reply("UIDL\r\n", std::move(listing))
        .Reply("QUIT\r\n", "+OK\r\n");
    std::string error;
    if (!server.Start(error)) {
        std::printf("fake server: %s\n", error.c_str());
        return false;
    }
    CPop3Connection pop3;
    pop3.SetReplyTimeout(10000);
    if (!pop3.Login("127.0.0.1", "u", "p", server.Port())) {
        std::printf("login failed\n");
        return false;
    }
    long growth = 0;
    std::size_t read = 0;
    {
        CPeakMemory memory;
        CPop3Pipeline pipeline(pop3, true);
        pipeline.Queue(CPop3Pipeline::Kind::Stat);
        pipeline.Queue(CPop3Pipeline::Kind::Uidl);
        std::int32_t count = 0, total = 0;
        CUidList list;
        if (pipeline.ReadStat(count, total) && pipeline.ReadUids(count, list))
            read = list.size();
        growth = memory.GrowthBytes();
    }
    pop3.Quit();
    server.Finish();
    const double ratio = static_cast<double>(growth) / listingBytes;
    const bool met = read == static_cast<std::size_t>(ids) && ratio <= kTarget;
    std::printf("UIDL listing %7d ids, %6.1f MB: peak %6.1f MB, %.2fx the listing, target <= "
                "%.1fx %s\n",
                ids, listingBytes / 1e6, static_cast<double>(growth) / 1e6, ratio, kTarget,
                met ? "met" : (read == static_cast<std::size_t>(ids) ? "MISSED" : "NOT READ"));
    return met;
}

} // namespace

int main() {
    bool met = true;
    for (int ids : {100000, 680000})
        met = Measure(ids) && met;
    return met ? 0 : 1;
}
