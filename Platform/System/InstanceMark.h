#pragma once
// The cross-process mark of a running copy, the way to that copy's
// application window and the foreground change.
#include "Base/PathBytes.h"
#include "Base/Text.h"
#include "Platform/System/Handles.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TInstanceMark {
public:
    enum class TTake {
        tkTaken, // this process holds the mark now, until it ends
        tkHeld,  // another running process holds it
        tkFailed // it could not be taken or asked about; the copy runs unmarked
    };

    virtual ~TInstanceMark() = default;

    // Takes the mark `name` (Windows-932) in one atomic step, so two starts
    // at the same moment cannot both take it. A taken mark is never given
    // back before the process ends.
    virtual TTake Take(const AnsiString& name) = 0;

    // Whether a running copy answers at the mark `name`, without taking it or
    // touching it; when one does, EnumWindows offers that copy's window. A
    // start that finds none still decides by Take.
    virtual bool FindRunning(const AnsiString& name) {
        (void)name;
        return false;
    }

    // Calls `proc` for the application windows of the running copies, one
    // after another, until it returns false. A copy's window is known by the
    // copy's process id.
    virtual void EnumWindows(const std::function<bool(CopyWindow)>& proc) = 0;
    // What the window reports, uncut (the reader cuts).
    virtual AnsiString ClassName(CopyWindow window) = 0;
    virtual AnsiString WindowText(CopyWindow window) = 0;
    // This process's own application window.
    virtual CopyWindow ApplicationHandle() = 0;
    // Makes the window's program the foreground one; a window that is gone
    // is passed over.
    virtual void SetForegroundWindow(CopyWindow window) = 0;

    // Kept here for the single-instance guard: its live guards (one at most)
    // and the first copy's window that a duplicate brings forward as it ends
    // (0: none found).
    int Guards = 0;
    CopyWindow FirstInstanceWindow = 0;
};

// What the mark asks of the application above it. What a running copy
// answers on its socket, the layers that serve it register themselves
// (InstanceSocket::Serve).
struct TInstanceMarkHost {
    // A warning for the user; the mark tells once that it could not be had.
    std::function<void(const QString& text)> Warn;
};

// The system's mark: an flock'd file and a socket in a private folder.
std::unique_ptr<TInstanceMark> NewSystemInstanceMark(TInstanceMarkHost host);

// Where the copy that holds the mark `name` (Windows-932) listens, for any
// program of this user's to connect (InstanceSocket::Connection); empty when
// the name cannot be a mark's or there is no private folder for marks.
PathBytes InstanceSocketPath(const AnsiString& name);

namespace InstanceMarkDetail {

// The folder that holds the marks, the first of these that is an absolute
// path to a real folder (no symlink) of this user's with mode 0700:
// `runtimeDir`; "<fallbackParent>/pirum-<uid>"; "<homeParent>/pirum". The last
// two are created 0700 when missing (the home parent too). Empty when none is
// safe; nothing outside such a folder is trusted.
PathBytes PrivateFolder(const PathBytes& runtimeDir, const PathBytes& fallbackParent,
                        const PathBytes& homeParent);
// The user's own folder for the last choice: $XDG_STATE_HOME, else ~/.cache.
PathBytes HomeParent();

} // namespace InstanceMarkDetail
