#pragma once

#include <QString>

class QAbstractItemView;

// The text an empty list shows in place of rows: what is missing and what
// to do about it, in the placeholder colour, wrapped, at the top.
class CEmptyListText {
public:
    // Draws `text` on the view's viewport; call at the end of paintEvent.
    // Nothing for an empty text.
    static void Paint(QAbstractItemView& view, const QString& text);
};
