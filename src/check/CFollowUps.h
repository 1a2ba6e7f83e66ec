#pragma once

#include <cstdint>
#include <functional>

class CRawMessage;

// How message processing has the server delete or send a message it has
// decided on, and how it writes its log entries. The message loop sends each
// request with the commands already on their way (or, one at a time, before
// the next) and calls `done` when its reply is read.
//
// Every `done` and every log entry runs in the order the requests were made,
// and all of them have run when the check of the mailbox ends.
class CFollowUps {
public:
    using DeleteDone = std::function<void(bool deleted)>;
    using RetrieveDone = std::function<void(bool fetched, CRawMessage& message)>;

    virtual ~CFollowUps() = default;
    // DELE number.
    virtual void Delete(int number, DeleteDone done) = 0;
    // RETR number; `message` holds the text when `fetched`. `limit`: the
    // connection's message text limit for this reply (0: none).
    virtual void Retrieve(int number, std::uint64_t limit, RetrieveDone done) = 0;
    // A log entry (or any effect that must keep its place among the above).
    virtual void InOrder(std::function<void()> effect) = 0;
};
