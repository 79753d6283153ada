#pragma once
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class EntryData;
class QWidget;

// Where the main window is: its stored place at start, kept on the screens
// there are now, each move of the user's remembered for the save; and its
// two widths, the whole window's and the label buttons' alone.
class WindowPlacement : public QObject {
public:
    explicit WindowPlacement(EntryData& data) : data_(data) {}

    // The window placed: where it is now counts as stored until a stored
    // place is read.
    void Attach(QWidget& window);
    // After the load: to the stored place.
    void MoveToStored();
    // The stored place, or as near it as keeps all of the window on the
    // screens; now and whenever they change.
    void KeepOnScreens();
    // From the window's move event: a real place is remembered.
    void Moved();

    // Where the window goes on these available areas, `frame` being its
    // size with the window manager's frame. A place other than the stored
    // one is not the user's choice: a move there is not remembered, so the
    // stored place comes back with its screen.
    QPoint Reach(QSize frame, const QList<QRect>& areas);
    // The window is now at `at`.
    void MovedTo(QPoint at);

    // The full width is the window's as it is now; the narrow one, the
    // label buttons' column.
    void KeepWidths(int slim);
    int FullWidth() const { return fullWidth_; }
    int SlimWidth() const { return slimWidth_; }

private:
    void keepReachable();

    EntryData& data_;
    QWidget* window_ = nullptr;
    int fullWidth_ = 0;
    int slimWidth_ = 0;
    // Where Reach put the window instead of its stored place.
    std::optional<QPoint> correctedTo_;
    bool frameChecked_ = false;
};
