#include "Platform/Vcl/PassiveTip.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

void ShowPassiveTip(const QPoint& globalPos, const QString& text, QWidget* owner, int msecs) {
    QToolTip::showText(globalPos, text, owner, {}, msecs);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->inherits("QTipLabel") || !w->isVisible() || !w->windowHandle()) continue;
        w->windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
    }
}
