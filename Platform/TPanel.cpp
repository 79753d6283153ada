/*
 * Connects a panel's mouse and key events to its popup menu and its OnClick handler, leaving the
 * rest to QFrame.
 */
#include "Platform/TPanel.h"

#include "Platform/TApplication.h"
#include "Platform/TPopupMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}

void TPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (!PopupMenu || !PopupMenu->AutoPopup) {
        // An ignored event goes on to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    event->accept();
    // Null when no child lies under the pointer; the panel itself then stands in.
    QWidget* under = childAt(event->pos());
    PopupMenu->Popup(event->globalPos().x(), event->globalPos().y(), under ? under : this);
}

void TPanel::keyPressEvent(QKeyEvent* event) {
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
    // The release arrives here even when the pointer has left the panel, so dragging off cancels
    // the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) {
        Application->Guard(OnClick);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
