// The attachment test on headers of 1,000 to 40,000 Content-Type lines, none
// of which names an attachment, so that each scan walks the whole header:
// the message's own scan (CRawMessage) and the check's (CHeaderLookup), each
// on a new message every round, since the line index is part of the cost.
// Target: the time per line at 40,000 lines is at most kTargetGrowth times
// the time per line at 1,000, i.e. the scan grows linearly (a scan that
// walks the header once per Content-Type line grows 40 times).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "filter/CHeaderLookup.h"
#include "pop3/CRawMessage.h"

namespace {

constexpr double kTargetGrowth = 3.0;
constexpr int kBlocks = 5;
constexpr int kCounts[] = {1000, 2000, 5000, 10000, 20000, 40000};

std::string Header(int contentTypes) {
    std::string text = "From: Alice <alice@example.com>\r\nSubject: many parts\r\n";
    for (int i = 0; i < contentTypes; ++i)
        text += i % 3 == 2 ? "Content-Type: text/plain;\r\n\tcharset=us-ascii\r\n"
                           : "Content-Type: text/plain\r\n";
    return text + "\r\n";
}

// The fastest block counts, so that another process taking the processor
// for a while does not decide the figures.
template <typename Work> double MicrosecondsPerRound(int rounds, Work work) {
    double best = 1e18;
    for (int block = 0; block < kBlocks; ++block) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            work();
        const std::chrono::duration<double, std::micro> spent =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / rounds);
    }
    return best;
}

} // namespace

int main() {
    int found = 0;
    double firstRawPerLine = 0;
    double firstLookupPerLine = 0;
    double growthRaw = 0;
    double growthLookup = 0;
    std::printf("%8s %12s %10s %12s %10s\n", "lines", "raw us", "ns/line", "lookup us", "ns/line");
    for (int count : kCounts) {
        const std::string header = Header(count);
        const int rounds = std::max(5, 4000000 / count / 10);
        const double rawUs = MicrosecondsPerRound(rounds, [&] {
            CRawMessage message;
            message.SetText(header);
            found += message.HasAttachment() ? 1 : 0;
        });
        const double lookupUs = MicrosecondsPerRound(rounds, [&] {
            CRawMessage message;
            message.SetText(header);
            CHeaderLookup lookup(message);
            found += lookup.HasAttachment() ? 1 : 0;
        });
        const double rawPerLine = rawUs * 1000 / count;
        const double lookupPerLine = lookupUs * 1000 / count;
        if (firstRawPerLine == 0) {
            firstRawPerLine = rawPerLine;
            firstLookupPerLine = lookupPerLine;
        }
        growthRaw = rawPerLine / firstRawPerLine;
        growthLookup = lookupPerLine / firstLookupPerLine;
        std::printf("%8d %12.1f %10.1f %12.1f %10.1f\n", count, rawUs, rawPerLine, lookupUs,
                    lookupPerLine);
    }
    std::printf("time per line, 40,000 lines against 1,000: raw x%.2f, lookup x%.2f "
                "(target <= x%.1f)\n",
                growthRaw, growthLookup, kTargetGrowth);
    if (found != 0) {
        std::printf("FAIL: a scan found an attachment in a header without one\n");
        return 1;
    }
    if (growthRaw > kTargetGrowth || growthLookup > kTargetGrowth) {
        std::printf("FAIL: above the target\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
