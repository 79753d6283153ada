/*
 * Finds which window holds the X11 keyboard focus and types Ctrl+V into it through XTest.
 * FocusedWindow climbs from the focused window through its parents and sorts what it meets into a
 * PasteTarget; FocusedProgramWindow makes the same climb to read the title and class once the
 * answer was Elsewhere. SendPaste does not look at the focus, so a caller that minds where the
 * keys land has to ask FocusedWindow first. They share Qt's own X connection and give an empty,
 * Nowhere or false result without one.
 */
#include "Platform/System/SyntheticPaste.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Null without a QGuiApplication and on platforms other than X11, which callers must check. The
// connection belongs to Qt and must not be closed here.
Display* display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Asks for zero bytes of the value: the server still names the type, and None there means that the
// window has no such property.
bool hasProperty(Display* d, Window w, Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, name, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    if (data) XFree(data);
    return type != None;
}

// Gives 0 for a direct child of the root as well as on failure, which ends the callers' climbs
// before they reach the root window.
Window parentOf(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent == root ? 0 : parent;
}

// The 4096 counts units of 32 bits, so at most 16384 bytes are read. A property of another type
// than `type` gives an empty text.
QString textProperty(Display* d, Window w, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) != Success)
        return {};
    QString text;
    if (data && actual == type && format == 8)
        text = type == XA_STRING
                   ? QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(count))
                   : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
    if (data) XFree(data);
    return text;
}

} // namespace

FocusedWindowInfo FocusedProgramWindow() {
    Display* d = display();
    if (!d || FocusedWindow() != PasteTarget::Elsewhere) return {};
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    for (Window w = focus; w; w = parentOf(d, w)) {
        // The focus often sits on an inner child window; the title and class are on the program's
        // top window, the first one upwards with WM_STATE.
        if (!hasProperty(d, w, wmState)) continue;
        FocusedWindowInfo info;
        info.title = textProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                                  XInternAtom(d, "UTF8_STRING", False));
        // Programs that set only the older Latin-1 name still get a title.
        if (info.title.isEmpty()) info.title = textProperty(d, w, XA_WM_NAME, XA_STRING);
        XClassHint hint{};
        if (XGetClassHint(d, w, &hint)) {
            info.instance = QString::fromLatin1(hint.res_name);
            info.windowClass = QString::fromLatin1(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return info;
    }
    return {};
}

PasteTarget FocusedWindow() {
    Display* d = display();
    if (!d) return PasteTarget::Nowhere;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // None and PointerRoot: keys go nowhere, or to whatever is under the
    // pointer, which is this program's own window at a click.
    if (focus == None || focus == PointerRoot) return PasteTarget::Nowhere;

    QSet<Window> own;
    // winId() would create a native window for a QWindow that has none yet, so those without a
    // handle are passed over.
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle()) own.insert(Window(w->winId()));
    // From the focused window up to the top: a window of ours, or a program's
    // window (it carries WM_STATE) that is shown. A window manager's own
    // windows and a compositor's stand-in for a native Wayland window are
    // neither.
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    for (Window w = focus; w; w = parentOf(d, w)) {
        // Has to come before the WM_STATE test: this program's top windows carry that property too
        // and would otherwise count as Elsewhere.
        if (own.contains(w)) return PasteTarget::Own;
        if (hasProperty(d, w, wmState)) {
            XWindowAttributes a{};
            // IsViewable needs the window and its ancestors mapped, so a minimised one gives
            // Nowhere.
            const bool shown = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
            return shown ? PasteTarget::Elsewhere : PasteTarget::Nowhere;
        }
    }
    return PasteTarget::Nowhere;
}

bool SendPaste(bool tab) {
    Display* d = display();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!d || !XTestQueryExtension(d, &event, &error, &major, &minor)) return false;
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(d, XK_v);
    const KeyCode tabKey = XKeysymToKeycode(d, XK_Tab);
    // Keycode 0 means that no key of the current layout gives the symbol. Checked before the first
    // event, so that no half sequence goes out.
    if (!control || !v || (tab && !tabKey)) return false;

    // A Shift or Alt still held at the click would turn Ctrl+V into another
    // key, and Tab into Shift+Tab (back to the previous field).
    char down[32] = {};
    // One bit per keycode: code 50 is byte 6, bit 2.
    XQueryKeymap(d, down);
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        for (int m = 0; m < 8; ++m) {
            if (m == LockMapIndex) continue; // Caps Lock is a state, not a held key
            for (int k = 0; k < map->max_keypermod; ++k) {
                // The map is eight rows of max_keypermod codes, padded with zeros: with 4 per row,
                // Control (row 2) has entries 8 to 11.
                const KeyCode code = map->modifiermap[m * map->max_keypermod + k];
                if (code && (down[code / 8] & (1 << (code % 8))))
                    XTestFakeKeyEvent(d, code, False, CurrentTime);
            }
        }
        XFreeModifiermap(map);
    }
    XTestFakeKeyEvent(d, control, True, CurrentTime);
    XTestFakeKeyEvent(d, v, True, CurrentTime);
    XTestFakeKeyEvent(d, v, False, CurrentTime);
    XTestFakeKeyEvent(d, control, False, CurrentTime);
    // Control is up again by now; with it down the target would see Ctrl+Tab.
    if (tab) {
        XTestFakeKeyEvent(d, tabKey, True, CurrentTime);
        XTestFakeKeyEvent(d, tabKey, False, CurrentTime);
    }
    // Pushes the buffered events out to the server without waiting for the target to act on them,
    // so true does not mean that the text has arrived.
    XFlush(d);
    return true;
}
