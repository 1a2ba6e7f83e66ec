/*
 * Flush leaves the writing to the virtual WriteOut and reports only the first of several failures
 * in a row.
 */
#include "CProfileStore.h"

#include <utility>

bool CProfileStore::Flush() {
    std::string file, cause;
    const bool written = WriteOut(file, cause);
    // Must come before the update below, while m_bFailing still holds the previous outcome.
    const bool tell = !written && !m_bFailing;
    m_bFailing = !written;
    if (tell && m_listener)
        m_listener(file, cause);
    return written;
}

void CProfileStore::SetWriteFailureListener(WriteFailureListener listener) {
    m_listener = std::move(listener);
}

bool CProfileStore::WriteOut(std::string&, std::string&) {
    return true;
}
