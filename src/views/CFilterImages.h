#pragma once

#include <QPixmap>

#include "forms/CFilterColumns.h"

// The filter list's 16-pixel pictures of a rule's action, drawn here: a blank,
// a red tick (accept), a red question mark (query), a red cross (delete).
class CFilterImages {
public:
    static QPixmap Image(CFilterColumns::Image image);
};
