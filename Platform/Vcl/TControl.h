#pragma once

// What a stored position needs of a control: Left and Top in the parent's
// coordinates (screen coordinates for a window); assigning moves it.
class TControl {
public:
    virtual ~TControl() = default;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
};
