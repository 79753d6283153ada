#include "Platform/System/Clipboard.h"

#include "Platform/System/Log.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// What clipboard managers honour: KDE's, and the others that follow it.
const QString SecretHint = QStringLiteral("x-kde-passwordManagerHint");

// The selection's own targets, which the toolkit lists among the formats:
// not data to keep.
bool isProtocolTarget(const QString& format) {
    return format == QLatin1String("TARGETS") || format == QLatin1String("MULTIPLE") ||
           format == QLatin1String("TIMESTAMP") || format == QLatin1String("SAVE_TARGETS") ||
           format == QLatin1String("DELETE") || format == QLatin1String("INCR") ||
           // the toolkit's own image, which it offers in the image formats too
           format == QLatin1String("application/x-qt-image");
}

// After the pasting program's last request, how long until it is taken to
// be done: a browser reads the text twice for one paste and asks for the
// formats in between, and a loaded one was seen to take longer than this
// between the two reads. How long after its first request for the text the
// clipboard is given back at the latest; and how long it waits for that
// first request, which a loaded program makes late.
constexpr int QuietMs = 200;
constexpr int DeadlineMs = 900;
constexpr int FirstRequestMs = 5000;

class ClipboardKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    static ClipboardKeeper& instance() {
        static auto* keeper = new ClipboardKeeper(qApp);
        return *keeper;
    }

    void setSecret(const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!holdsSecret()) before_ = copyOf(clipboard->mimeData(QClipboard::Clipboard));
        quiet_.stop();
        deadline_.stop();
        pasting_ = false;
        auto* data = new QMimeData;
        data->setText(text); // an empty text stays an empty text, not "nothing"
        data->setData(SecretHint, QByteArrayLiteral("secret"));
        secret_ = data;
        served_.clear();
        if (xcb_connection_t* c = connection())
            for (const QString& format : data->formats()) {
                served_.push_back(atom(c, format.toLatin1()));
                if (format == QLatin1String("text/plain"))
                    for (const char* name : {"UTF8_STRING", "STRING", "TEXT"})
                        served_.push_back(atom(c, name));
            }
        clipboard->setMimeData(data, QClipboard::Clipboard);
    }

    void restoreAfterPaste() {
        if (!holdsSecret()) return;
        pasting_ = true;
        taken_ = false;
        since_.start();
        pasteClient_ = 0;
        if (xcb_connection_t* c = connection()) {
            const Reply<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
            if (focus) pasteClient_ = clientOf(c, focus->focus);
        }
        deadline_.start(FirstRequestMs);
    }

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
        xcb_connection_t* c = connection();
        if (!c || !holdsSecret()) return false;
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (!clipboardAtom_) {
            clipboardAtom_ = atom(c, "CLIPBOARD");
            targetsAtom_ = atom(c, "TARGETS");
        }
        if (request->selection != clipboardAtom_) return false;
        if (lcPaste().isDebugEnabled() && pasting_)
            qCDebug(lcPaste).nospace()
                << "asked for " << atomName(c, request->target) << " by client " << Qt::hex
                << clientOf(c, request->requestor) << Qt::dec << ", " << since_.elapsed()
                << " ms after the paste";
        // The pasting program has asked for the text: once it asks for
        // nothing more, the clipboard goes back.
        if (pasting_ && pasteClient_ && clientOf(c, request->requestor) == pasteClient_) {
            if (!taken_ &&
                std::find(served_.begin(), served_.end(), request->target) != served_.end()) {
                taken_ = true;
                deadline_.start(DeadlineMs);
            }
            if (taken_) quiet_.start(QuietMs);
        }
        if (request->target == targetsAtom_) {
            answerTargets(c, request);
            return true;
        }
        return false; // the toolkit serves the data
    }

private:
    explicit ClipboardKeeper(QObject* parent) : QObject(parent) {
        quiet_.setSingleShot(true);
        deadline_.setSingleShot(true);
        connect(&quiet_, &QTimer::timeout, this, [this] { restore("the paste has it"); });
        connect(&deadline_, &QTimer::timeout, this, [this] { restore("the paste's time is up"); });
        // At the end: nothing of the secret for a clipboard manager to save.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { restore("the end"); });
        qApp->installNativeEventFilter(this);
    }

    bool holdsSecret() const {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return secret_ && clipboard->ownsClipboard() &&
               clipboard->mimeData(QClipboard::Clipboard) == secret_;
    }

    static std::unique_ptr<QMimeData> copyOf(const QMimeData* from) {
        auto copy = std::make_unique<QMimeData>();
        if (!from) return copy;
        for (const QString& format : from->formats())
            if (!isProtocolTarget(format)) copy->setData(format, from->data(format));
        return copy;
    }

    // Windows of one X client share the bits above the resource mask.
    static uint32_t clientOf(xcb_connection_t* c, xcb_window_t window) {
        return window ? window & ~xcb_get_setup(c)->resource_id_mask : 0;
    }

    // The toolkit's answer without SAVE_TARGETS, which would ask a clipboard
    // manager to keep the text: the secret's targets and the selection's own.
    void answerTargets(xcb_connection_t* c, const xcb_selection_request_event_t* request) {
        std::vector<xcb_atom_t> targets = served_;
        for (const char* name : {"TARGETS", "MULTIPLE", "TIMESTAMP"})
            targets.push_back(atom(c, name));
        // A requestor of old gives no property: the target names it then.
        const xcb_atom_t property =
            request->property != XCB_ATOM_NONE ? request->property : request->target;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM,
                            32, uint32_t(targets.size()), targets.data());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    }

    void restore(const char* why) {
        quiet_.stop();
        deadline_.stop();
        pasting_ = false;
        if (!holdsSecret()) return;
        qCInfo(lcPaste) << "the clipboard gets back what it held before:" << why;
        QClipboard* clipboard = QGuiApplication::clipboard();
        secret_ = nullptr;
        if (!before_ || before_->formats().isEmpty())
            clipboard->clear(QClipboard::Clipboard);
        else
            clipboard->setMimeData(before_.release(), QClipboard::Clipboard);
        before_.reset();
    }

    static QByteArray atomName(xcb_connection_t* c, xcb_atom_t a) {
        const Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr), &std::free);
        return reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                  xcb_get_atom_name_name_length(reply.get()))
                     : QByteArray::number(a);
    }

    QElapsedTimer since_;
    QPointer<QMimeData> secret_; // the clipboard's, while it has it
    std::unique_ptr<QMimeData> before_;
    // The secret's targets other than the selection's own: its formats and
    // the names the toolkit serves plain text under.
    std::vector<xcb_atom_t> served_;
    QTimer quiet_;
    QTimer deadline_;
    bool pasting_ = false;
    bool taken_ = false; // the pasting program has asked for the text
    uint32_t pasteClient_ = 0;
    xcb_atom_t clipboardAtom_ = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom_ = XCB_ATOM_NONE;
};

} // namespace

void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text); // an empty text stays an empty text, not "nothing"
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void SetClipboardSecret(const QString& text) {
    ClipboardKeeper::instance().setSecret(text);
}

void RestoreClipboardAfterPaste() {
    ClipboardKeeper::instance().restoreAfterPaste();
}
