#pragma once
#include <QObject>
#include <QString>
#include <functional>

class PasteOptions;
class QWidget;

// A copy's way out: onto the clipboard, marked as a secret when the options
// keep the data off it, and, with PasteOnClick, pasted into the window that
// has the focus (with a Tab after it when asked), after which the clipboard
// gets back what it held.
class PasteAfterCopy : public QObject {
public:
    explicit PasteAfterCopy(const PasteOptions& options) : options_(options) {}

    // A click in `zone` copies into the window the user is typing in, which
    // keeps the focus.
    static void CopyFrom(QWidget* zone);
    // The text onto the clipboard.
    void Put(const QString& text);
    // After the copy from `row`: its paste, or the sign that it was copied.
    void Copied(int row);
    // The note at the row when no paste could be sent.
    static QString NoTargetNote();

    // A note at the row, shown for `msecs`.
    std::function<void(int row, const QString& text, int msecs)> OnNote;
    // A paste was sent into another program's window.
    std::function<void()> OnPasted;

private:
    void paste(int row);

    const PasteOptions& options_;
};
