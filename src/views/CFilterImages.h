#pragma once

#include <QPixmap>

// The filter list's five 16-pixel pictures of a rule's action, drawn here:
// 0 blank, 1 red tick (accept), 2 red question mark (query), 3 red cross
// (delete), 4 blank.
class CFilterImages {
public:
    static constexpr int kCount = 5;
    static QPixmap Image(int index);
};
