#include "Platform/Vcl/PassiveTip.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {

// Input-transparent from its creation: the window never exists on the screen
// as a target of clicks, not even until a later flag reaches the X server.
// The flags that the X11 platform adds to any tooltip are given here too: added
// there, they make it build the window a second time, and the second one is
// no longer input-transparent.
class PassiveNote : public QLabel {
public:
    explicit PassiveNote(QWidget* owner)
        : QLabel(owner ? owner->window() : nullptr,
                 Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::BypassWindowManagerHint | Qt::WindowTransparentForInput |
                     Qt::WindowDoesNotAcceptFocus) {
        setObjectName(QStringLiteral("PassiveNote"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::NoFocus);
        setTextFormat(Qt::PlainText); // notes name sites and people
        // A tooltip's look.
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setIndent(1);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &QWidget::close);
        qApp->installEventFilter(this);
    }

    void showAt(const QPoint& pos, const QString& text, int msecs) {
        setText(text);
        adjustSize();
        // Where a tooltip goes: below the point by a pointer's height, on the screen.
        QPoint p = pos + QPoint(2, 16);
        if (const QScreen* screen = QGuiApplication::screenAt(pos)) {
            const QRect s = screen->geometry();
            p.setX(std::clamp(p.x(), s.left(), std::max(s.left(), s.right() + 1 - width())));
            p.setY(std::clamp(p.y(), s.top(), std::max(s.top(), s.bottom() + 1 - height())));
        }
        move(p);
        show();
        raise();
        timer_.start(msecs);
        // The key or click that brought it is not yet done with.
        QTimer::singleShot(0, this, [this] { armed_ = true; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // As a tooltip: what the user does next makes it go.
        if (!armed_) return QLabel::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            close();
            break;
        default:
            break;
        }
        return QLabel::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent* event) override {
        QStylePainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QTimer timer_;
    bool armed_ = false;
};

QPointer<PassiveNote> current;
std::function<void(QWidget*)> shownHook;

} // namespace

void ShowPassiveTip(const QPoint& globalPos, const QString& text, QWidget* owner, int msecs) {
    if (current) current->close();
    current = new PassiveNote(owner);
    current->showAt(globalPos, text, msecs);
    if (shownHook) shownHook(current);
}

void SetPassiveTipShownHook(std::function<void(QWidget*)> hook) {
    shownHook = std::move(hook);
}
