/*
 * Routes context-menu requests, shortcuts and left clicks to the panel's PopupMenu and OnClick.
 * Shift+F10 becomes a keyboard context-menu event for the focused control and arrives in
 * contextMenuEvent if that control ignores it. A click needs a press and a release, linked by
 * pressed_.
 */
#include "Platform/Vcl/TPanel.h"

#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TPopupMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}

void TPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (!PopupMenu || !PopupMenu->AutoPopup) {
        event->ignore();
        return;
    }
    event->accept();
    // The child at that point, or the panel itself, becomes the menu's PopupComponent.
    QWidget* under = childAt(event->pos());
    PopupMenu->Popup(event->globalPos().x(), event->globalPos().y(), under ? under : this);
}

void TPanel::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 is the Menu key's twin: a keyboard context menu for the
    // focused control, which reaches this panel's menu when it takes none.
    if (event->key() == Qt::Key_F10 &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QWidget* target = QApplication::focusWidget();
        // Focus may be nowhere or outside this panel; the panel then stands in as the target.
        if (!target || (target != this && !isAncestorOf(target))) target = this;
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at),
                               event->modifiers());
        QApplication::sendEvent(target, &menu);
        event->accept();
        return;
    }
    // Keys without Ctrl or Alt skip the lookup, so plain typing cannot set off a menu item here.
    if (PopupMenu && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        PopupMenu->IsShortCut(TPopupMenu::KeyOf(event))) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the panel cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) {
        Application->Guard(OnClick);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
