#pragma once
#include "Platform/Vcl/TControl.h"
#include "Platform/Vcl/TStrings.h"
#include "Unit1/RowTable.h"

#include <array>
#include <cstdint>
#include <functional>

// The data of record: the fourteen rows' histories and the window's position.
// The window shows and edits it, and every save reads it, never a widget: a
// save then works the same while no window can be reached (a signal, the
// display gone) and the data can be checked without one.
class EntryData {
public:
    TStringList& History(int row) { return histories_[size_t(row)]; }
    const TStringList& History(int row) const { return histories_[size_t(row)]; }

    // The window's position as last settled, in screen coordinates.
    class Position : public TControl {
    public:
        int Left() const override { return left_; }
        int Top() const override { return top_; }
        void SetLeft(int left) override { left_ = left; }
        void SetTop(int top) override { top_ = top; }

    private:
        int left_ = 0;
        int top_ = 0;
    };
    Position& WindowPosition() { return position_; }
    const Position& WindowPosition() const { return position_; }
    // A move of the window; a change only when the place differs.
    void MoveTo(int left, int top);

    // Every change of the data counts; `row` is the row changed, or -1 for
    // the position. OnChanged hears of each.
    void Changed(int row);
    std::function<void(int row)> OnChanged;
    // The count of changes so far: a save notes the count it wrote, and what
    // came after it is still unsaved.
    std::uint64_t Generation() const { return generation_; }

private:
    std::array<TStringList, RowCount> histories_;
    Position position_;
    std::uint64_t generation_ = 0;
};
