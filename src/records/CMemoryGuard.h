#pragma once

#include <new>
#include <utility>

#include "records/CMessageSink.h"

// The top of a command or timer handler: work that runs out of memory ends
// there, and the user reads "Out of memory" (stop icon) instead of the
// program aborting. Nothing is saved on the way out, so every file keeps what
// the last finished save wrote (saves are whole or not at all).
class CMemoryGuard {
public:
    // Runs `work`; false when it threw std::bad_alloc and the message went to
    // the sink. No std::bad_alloc leaves, not even from showing the message;
    // any other exception passes on.
    template <class Work> static bool Run(CMessageSink& sink, Work&& work) {
        try {
            std::forward<Work>(work)();
            return true;
        } catch (const std::bad_alloc&) {
            ShowOutOfMemory(sink);
            return false;
        }
    }

    // "Out of memory" to the sink; when even the message box cannot be made,
    // one line on standard error, which needs no memory.
    static void ShowOutOfMemory(CMessageSink& sink) noexcept;
};
