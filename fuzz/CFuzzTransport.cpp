/*
 * Copies out the next piece of the input, capped by three limits; 0 marks its end.
 */
#include "CFuzzTransport.h"

#include <algorithm>
#include <cstring>

long CFuzzTransport::Receive(char* buffer, std::size_t size) {
    if (!m_bOpen)
        return -1;
    const std::size_t n = std::min({size, m_nPiece, m_strInput.size() - m_nRead});
    std::memcpy(buffer, m_strInput.data() + m_nRead, n);
    m_nRead += n;
    return static_cast<long>(n);
}
