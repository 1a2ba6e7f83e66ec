// Checks a 2 KB header against 50 rules in each of the four lists, none of
// which matches, with the built-in tests at their defaults (the provider's
// verdicts read from lines that pass), and compares the
// time per message with one ASCII upper-casing pass over the same header.
// Target: the check costs at most 50 such passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "filter/CFilterEngine.h"
#include "pop3/CRawMessage.h"
#include "services/CSettings.h"

namespace {

constexpr double kTargetRatio = 50.0;
// Blocks of rounds, check and upper-casing alternating; the fastest block of
// each counts, so that another process taking the processor for a while does
// not decide the ratio.
constexpr int kRounds = 2000;
constexpr int kBlocks = 25;

std::string Header() {
    // The receiving server's verdicts on top, as most servers write them:
    // the provider's tests read them and find nothing to object to.
    std::string text = "X-Spam-Status: No, score=-1.9 required=5.0 tests=BAYES_00,DKIM_SIGNED\r\n"
                       "\tautolearn=ham version=3.4.6\r\n"
                       "Authentication-Results: mx.example.org;\r\n"
                       "\tdkim=pass (2048-bit key) header.d=example.com header.b=AbCdEf12;\r\n"
                       "\tspf=pass (mx.example.org: domain of alice@example.com designates "
                       "192.0.2.10 as permitted sender) smtp.mailfrom=alice@example.com;\r\n"
                       "\tdmarc=pass (p=reject dis=none) header.from=example.com\r\n"
                       "Received-SPF: Pass (mailfrom) identity=mailfrom; client-ip=192.0.2.10\r\n"
                       "Return-Path: <alice@example.com>\r\n"
                       "Delivered-To: bob@example.org\r\n"
                       "Received: from mail.example.com (mail.example.com [192.0.2.10])\r\n"
                       "\tby mx.example.org (Postfix) with ESMTPS id 4F2A1C0123\r\n"
                       "\tfor <bob@example.org>; Mon, 16 Dec 2024 09:12:44 +0100 (CET)\r\n"
                       "From: Alice Example <alice@example.com>\r\n"
                       "To: Bob Example <bob@example.org>\r\n"
                       "Subject: Minutes of the planning meeting and the next steps\r\n"
                       "Date: Mon, 16 Dec 2024 09:12:40 +0100\r\n"
                       "Message-Id: <20241216091240.12345@mail.example.com>\r\n"
                       "MIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n"
                       "X-Mailer: Example Mail 4.2\r\n";
    for (int hop = 0; text.size() < 2048 - 120; ++hop)
        text += "Received: from relay" + std::to_string(hop) +
                ".example.net (relay.example.net [198.51.100." + std::to_string(hop) +
                "])\r\n\tby mail.example.com with ESMTP; Mon, 16 Dec 2024 09:12:3" +
                std::to_string(hop % 10) + " +0100\r\n";
    return text + "\r\n";
}

void AddRules(CFilterEngine& engine) {
    const std::int32_t conditions[] = {FC_CONTAINS,    FC_CONTAINS_WORD, FC_EQUALS,
                                       FC_STARTS_WITH, FC_ENDS_WITH,     FC_IS_UPPERCASE};
    for (int i = 0; i < 50; ++i) {
        const std::string word = "nomatch" + std::to_string(i);
        const std::int32_t condition = conditions[i % 6];
        CFilterElement* subject = engine.NewRule(engine.m_arrSubject);
        subject->m_nCondition = condition;
        subject->m_strValue = word;
        CFilterElement* sender = engine.NewRule(engine.m_arrSender);
        sender->m_nCondition = condition;
        sender->m_nAddressPart = i % 2;
        sender->m_strValue = word + ".com";
        CFilterElement* header = engine.NewRule(engine.m_arrHeader);
        // Every tenth rule asks for a header that is there to be missing.
        header->m_nCondition = i % 10 == 9 ? FC_IS_MISSING : condition;
        header->m_nHeader = i % 10 == 9 ? 13 : i % 29;
        header->m_strValue = word;
        CFilterElement* friendRule = engine.NewRule(engine.m_arrFriend);
        friendRule->m_nCondition = i % 2 ? FC_EQUALS : FC_CONTAINS;
        friendRule->m_nAddressPart = i % 2;
        friendRule->m_strValue = word + "@friends.org";
    }
}

template <typename Work> double MicrosecondsPerRound(Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        work();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / kRounds;
}

} // namespace

int main() {
    const std::string header = Header();
    CSettings settings;
    CFilterEngine engine(settings);
    AddRules(engine);

    volatile std::size_t sink = 0;
    int verdicts = 0;
    auto check = [&] {
        CRawMessage message; // a new message each time: its line index is part of the cost
        message.SetText(header);
        verdicts += Stored(engine.CheckMessage(message, 5000).eAction);
    };
    auto upper = [&] {
        std::string copy = header;
        std::transform(copy.begin(), copy.end(), copy.begin(),
                       [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
        sink = sink + static_cast<unsigned char>(copy[copy.size() / 2]);
    };
    check(); // warm up
    upper();
    verdicts = 0;
    double checkUs = 1e9;
    double upperUs = 1e9;
    for (int block = 0; block < kBlocks; ++block) {
        checkUs = std::min(checkUs, MicrosecondsPerRound(check));
        upperUs = std::min(upperUs, MicrosecondsPerRound(upper));
    }
    const double ratio = checkUs / upperUs;

    std::size_t hits = 0;
    for (CRuleList* list :
         {&engine.m_arrSubject, &engine.m_arrSender, &engine.m_arrHeader, &engine.m_arrFriend})
        for (const auto& rule : *list)
            hits += static_cast<std::size_t>(rule->m_nHits);
    std::printf("header %zu bytes, 4 x 50 rules, best of %d blocks of %d rounds\n", header.size(),
                kBlocks, kRounds);
    std::printf("check: %.2f us per message; upper-casing pass: %.3f us; ratio %.1f (target <= "
                "%.0f)\n",
                checkUs, upperUs, ratio, kTargetRatio);
    if (verdicts != 0 || hits != 0) {
        std::printf("FAIL: a rule or a built-in test matched (verdicts %d, hits %zu)\n", verdicts,
                    hits);
        return 1;
    }
    if (ratio > kTargetRatio) {
        std::printf("FAIL: above the target\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
