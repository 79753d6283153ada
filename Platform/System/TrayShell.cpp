/*
 * Offers the notification area in the shape of the Windows shell calls, on top of QSystemTrayIcon.
 * Add, Modify and Delete keep one entry per pair of window and icon id; a click on the icon comes
 * back through activated, which turns it into button messages for the owning window by
 * SendMessage. Handlers run inside that delivery and may call back into this object, so entries
 * are looked up anew and an icon in use is not deleted on the spot.
 */
#include "Platform/System/TrayShell.h"

#include "Platform/System/Log.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QSystemTrayIcon>
#include <array>
#include <map>
#include <utility>

namespace {

// QSystemTrayIcon shows an icon as soon as a tray host is there: one that
// starts later, or a panel that restarts, gets the icon without our help.
class QtTrayShell : public QObject, public TrayShell {
public:
    // QSystemTrayIcon belongs to the widgets module and needs a QApplication, so a plain
    // QGuiApplication is refused. A pair already present is refused too, and its entry stays as it
    // was.
    bool Add(const NotifyIconData& data) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qCInfo(lcTray) << "icon refused: no widget application";
            return false;
        }
        const Key key{data.hWnd, data.uID};
        if (icons_.count(key)) {
            qCInfo(lcTray) << "icon refused: icon" << data.uID << "is there already";
            return false;
        }
        Entry& e = icons_[key];
        // Platforms without a screen have no notification area to watch for:
        // the record alone is kept.
        if (headless()) {
            qCInfo(lcTray) << "no tray on the" << QGuiApplication::platformName() << "platform";
        } else {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                qCInfo(lcTray) << "no tray host now: the icon shows when one starts";
            e.icon = new QSystemTrayIcon(this);
            QObject::connect(
                e.icon, &QSystemTrayIcon::activated, this,
                [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
        }
        // Before show(), so that the icon appears with its picture and tip already set.
        apply(e, data);
        if (e.icon) e.icon->show();
        return true;
    }

    // Changes just the parts that uFlags names; the others keep their earlier values.
    bool Modify(const NotifyIconData& data) override {
        auto it = icons_.find(Key{data.hWnd, data.uID});
        if (it == icons_.end()) return unknown("change", data);
        apply(it->second, data);
        return true;
    }

    bool Delete(const NotifyIconData& data) override {
        auto it = icons_.find(Key{data.hWnd, data.uID});
        if (it == icons_.end()) return unknown("removal", data);
        QSystemTrayIcon* icon = it->second.icon;
        // The entry goes first: a delivery under way then finds nothing for its second message and
        // stops. The pointer was copied out beforehand, as `it` is invalid from here on.
        icons_.erase(it);
        // An entry made on a headless platform has no icon to take down.
        if (!icon) return true;
        icon->hide();
        // An icon removed from within its own click handling is still
        // inside its signal; it goes once that has returned.
        if (icon == delivering_)
            icon->deleteLater();
        else
            delete icon;
        return true;
    }

    bool Available() const override {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) && !headless() &&
               QSystemTrayIcon::isSystemTrayAvailable();
    }

    QPoint CursorPos() const override { return QCursor::pos(); }

    // The modifier keys are asked of the platform at the moment of the call, while the mouse
    // buttons are what Qt last learned from its events. Other keys count as up.
    bool KeyDown(int virtualKey) const override {
        switch (virtualKey) {
        case VK_SHIFT:
            return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        case VK_CONTROL:
            return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        case VK_MENU:
            return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        case VK_LBUTTON:
            return QGuiApplication::mouseButtons() & Qt::LeftButton;
        case VK_RBUTTON:
            return QGuiApplication::mouseButtons() & Qt::RightButton;
        case VK_MBUTTON:
            return QGuiApplication::mouseButtons() & Qt::MiddleButton;
        default:
            return false;
        }
    }

private:
    using Key = std::pair<MessageWindow, std::uint32_t>;
    // `notify` tells a window that asked for messages from one that did not, since `callback`
    // alone could be 0 in both cases. `icon` stays null on a headless platform.
    struct Entry {
        QSystemTrayIcon* icon = nullptr;
        bool notify = false;
        std::uint32_t callback = 0;
    };

    static bool unknown(const char* what, const NotifyIconData& data) {
        qCInfo(lcTray) << "icon" << what << "refused: no icon" << data.uID << "is there";
        return false;
    }

    static bool headless() {
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    }

    // The callback is stored before the test for an icon, so that a headless entry keeps it as
    // well.
    static void apply(Entry& e, const NotifyIconData& data) {
        if (data.uFlags & NIF_MESSAGE) {
            e.notify = true;
            e.callback = data.uCallbackMessage;
        }
        if (!e.icon) return;
        if (data.uFlags & NIF_ICON) e.icon->setIcon(data.hIcon);
        if (data.uFlags & NIF_TIP) e.icon->setToolTip(TrayShell::TipText(data.szTip));
    }

    // A double click thus reaches the window as down, up, double click, up: the first two from
    // Trigger, the rest from DoubleClick. WParam carries the icon's id and LParam the button
    // message.
    void activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
        // Qt reports whole clicks; the window hears the button messages they
        // stand for. A double click comes as a click, then this.
        std::array<std::int32_t, 2> codes{};
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            codes = {WM_LBUTTONDOWN, WM_LBUTTONUP};
            break;
        case QSystemTrayIcon::DoubleClick:
            codes = {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
            break;
        case QSystemTrayIcon::Context:
            codes = {WM_RBUTTONDOWN, WM_RBUTTONUP};
            break;
        case QSystemTrayIcon::MiddleClick:
            codes = {WM_MBUTTONDOWN, WM_MBUTTONUP};
            break;
        default:
            return;
        }
        for (std::int32_t code : codes) {
            // The first message's handler may have removed the icon.
            auto it = icons_.find(key);
            // An icon added without NIF_MESSAGE stays silent until a Modify brings a callback.
            if (it == icons_.end() || !it->second.notify) return;
            const std::uint32_t callback = it->second.callback;
            // Saved and put back because a handler that runs its own event loop, such as a menu,
            // can let another click be delivered inside this one.
            const QPointer<QSystemTrayIcon> before = delivering_;
            delivering_ = it->second.icon;
            SendMessage(key.first, callback, std::int32_t(key.second), code);
            delivering_ = before;
        }
    }

    std::map<Key, Entry> icons_;
    // The icon whose click is being delivered, null otherwise. Delete compares against it to
    // choose deleteLater; the QPointer clears itself if the icon is destroyed.
    QPointer<QSystemTrayIcon> delivering_;
};

} // namespace

std::unique_ptr<TrayShell> NewSystemTrayShell() {
    return std::make_unique<QtTrayShell>();
}

// Drops a two-byte character whose second byte was cut off at the end. For the bytes 41 82 A0 82,
// `end` moves to 1 and then 3; the last 82 is a lead byte that would need a fifth byte, so three
// bytes are decoded.
QString TrayShell::TipText(const AnsiString& tip) {
    int end = 0;
    int i = 0;
    while (i < tip.size()) {
        const int n = Cp932::isLeadByte(static_cast<unsigned char>(tip.at(i))) ? 2 : 1;
        if (i + n > tip.size()) break;
        i += n;
        end = i;
    }
    return Cp932::decode(tip.left(end));
}
