/*
 * Reports exhausted memory through the sink, or on standard error when the sink runs out of memory
 * too.
 */
#include "records/CMemoryGuard.h"

#include <cstdio>

void CMemoryGuard::ShowOutOfMemory(CMessageSink& sink) noexcept {
    try {
        sink.ShowMessage("Out of memory", CMessageSink::Icon::Stop);
    } catch (const std::bad_alloc&) {
        std::fputs("tarnwick: out of memory\n", stderr);
    }
}
