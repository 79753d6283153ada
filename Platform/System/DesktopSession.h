#pragma once
// What the desktop session calls for before the toolkit starts: the platform
// on a Wayland session and the input method, and what follows from running
// on native Wayland.
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <vector>

namespace DesktopSession {

// Reads one environment variable (empty when unset).
using Environment = std::function<QByteArray(const char* name)>;
QByteArray SystemEnvironment(const char* name);

// The platform to ask the toolkit for, or empty for its own choice. On a
// Wayland session XWayland comes first: there the window can stay on top,
// open where it was and be brought forward. The user's own choice wins.
QByteArray PlatformChoice(const Environment& env);

// The input-context plugin for QT_IM_MODULE when the user has set none but
// the session names one for X or GTK programs and a plugin has that key;
// else empty.
QByteArray InputMethodChoice(const Environment& env,
                             const std::function<QStringList()>& pluginKeys);
// The keys of the toolkit's installed input-context plugins.
QStringList InputContextKeys();

// The toolkit's command line for this process: the program name and, when
// the session calls for it, the platform. Passed as arguments, not through
// the environment, so that programs started from here (the browser) make
// their own choice. Also sets QT_IM_MODULE as chosen above.
class QtArguments {
public:
    explicit QtArguments(char* program);
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> strings_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

// False on native Wayland: there a window's position is neither known nor
// settable, and what the toolkit reports is a placeholder.
bool KnowsWindowPosition();

// On native Wayland, ends the process at once with `code`; elsewhere it
// returns. For the end of main(), once all is saved and closed: there the
// toolkit's own end (Qt 6.4's Wayland display waiting for its reading
// thread) was seen to hang for good, the mark of a running copy held.
void EndBeforeToolkit(int code);

// Brings the application forward on behalf of a later start by `bringBack`;
// `token` is that start's activation token, which native Wayland needs to
// allow it.
void BringForward(const QByteArray& token, const std::function<void()>& bringBack);
// Whether `token` can be passed on as an activation token.
bool IsActivationToken(const QByteArray& token);

} // namespace DesktopSession
