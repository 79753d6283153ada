/*
 * Counts and announces data changes, window moves included.
 */
#include "Unit1/EntryData.h"

void EntryData::MoveTo(int left, int top) {
    if (left == position_.Left() && top == position_.Top()) return;
    position_.SetLeft(left);
    position_.SetTop(top);
    Changed(-1);
}

void EntryData::Changed(int row) {
    // Counted first, so OnChanged sees the new generation.
    ++generation_;
    if (OnChanged) OnChanged(row);
}
