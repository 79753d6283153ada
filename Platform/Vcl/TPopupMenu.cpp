/*
 * Menu items form a tree and keep their caption, flags and shortcut themselves; the toolkit's
 * action and submenu are built from that state when first needed, and later setter calls update
 * both. A choice in the open menu comes in through the action's triggered signal and goes to
 * dispatch, while a shortcut or a direct call goes through Click, which turns an auto-check mark
 * over itself first. Popup and IsShortCut both run OnPopup beforehand, so its handler can set the
 * items up for either way in.
 */
#include "Platform/Vcl/TPopupMenu.h"

#include "Platform/Vcl/TApplication.h"

#include <QAction>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>

TMenuItem::TMenuItem(const QString& name, const QString& caption)
    : name_(name), caption_(caption) {}

TMenuItem::~TMenuItem() {
    subMenu_.reset();
    items_.clear();
    delete action_;
}

QString TMenuItem::Caption() const {
    return caption_;
}

void TMenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    if (action_ && !IsSeparator()) action_->setText(caption);
}

void TMenuItem::SetEnabled(bool on) {
    enabled_ = on;
    if (action_) action_->setEnabled(on);
}

void TMenuItem::SetChecked(bool on) {
    // A mark makes the item checkable, and it stays so when the mark goes, until
    // SetAutoCheck(false) finds it unmarked.
    checkable_ = on || checkable_;
    checked_ = on;
    if (action_) {
        action_->setCheckable(checkable_);
        action_->setChecked(on);
    }
}

void TMenuItem::SetAutoCheck(bool on) {
    autoCheck_ = on;
    checkable_ = on || checked_;
    if (action_) action_->setCheckable(checkable_);
}

void TMenuItem::SetShortCut(const QKeySequence& key) {
    shortcut_ = key;
    if (action_) action_->setShortcut(key);
}

void TMenuItem::Click() {
    if (!Enabled()) return;
    // Setting the mark on the action emits toggled but not triggered, so the handler runs once,
    // from the call below, and reads the new mark.
    if (autoCheck_) SetChecked(!checked_);
    dispatch();
}

void TMenuItem::dispatch() {
    if (!Enabled() || !OnClick) return;
    Application->Guard(OnClick);
}

QAction* TMenuItem::action() {
    if (action_) return action_;
    action_ = new QAction;
    action_->setObjectName(name_);
    // A separator is a plain line: a text on it would be drawn beside it.
    if (IsSeparator())
        action_->setSeparator(true);
    else
        action_->setText(caption_);
    action_->setEnabled(enabled_);
    action_->setCheckable(checkable_);
    action_->setChecked(checked_);
    // Shown beside the caption; the key itself is dispatched by the control
    // that carries the menu (TPopupMenu::IsShortCut), not globally.
    action_->setShortcut(shortcut_);
    action_->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action_, &QAction::toggled, [this](bool on) { checked_ = on; });
    // The toolkit has turned a checkable action's mark over already.
    QObject::connect(action_, &QAction::triggered, [this] { dispatch(); });
    // The submenu code calls action() again; action_ is already set, so that call returns at once.
    if (!items_.empty()) ensureSubMenu();
    return action_;
}

QMenu* TMenuItem::ensureSubMenu() {
    action();
    if (!subMenu_) {
        subMenu_ = std::make_unique<QMenu>();
        subMenu_->setObjectName(name_ + QLatin1String("Menu"));
        for (auto& item : items_)
            subMenu_->addAction(item->action());
        action_->setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

TMenuItem* TMenuItem::Add(const QString& name, const QString& caption) {
    items_.push_back(std::make_unique<TMenuItem>(name, caption));
    // For a first sub-item the submenu is built here with the new action already in it; adding it
    // again merely puts it back at the end.
    if (action_) ensureSubMenu()->addAction(items_.back()->action());
    return items_.back().get();
}

TMenuItem* TMenuItem::Insert(int index, const QString& name, const QString& caption) {
    auto at = items_.insert(items_.begin() + index, std::make_unique<TMenuItem>(name, caption));
    if (action_) {
        // With A and B present, inserting at 1 puts the new item before B's action; at index 2
        // there is no next item and the null appends it.
        QAction* before = std::next(at) == items_.end() ? nullptr : (*std::next(at))->action();
        ensureSubMenu()->insertAction(before, (*at)->action());
    }
    return at->get();
}

void TMenuItem::Delete(int index) {
    // Its action goes with it, and out of the submenu.
    items_.erase(items_.begin() + index);
}

TMenuItem* TMenuItem::Find(const QString& name) {
    if (name_ == name) return this;
    for (auto& item : items_)
        if (TMenuItem* found = item->Find(name)) return found;
    return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), root_(QStringLiteral("PopupMenu"), QString()) {}

TPopupMenu::~TPopupMenu() = default;

QMenu* TPopupMenu::menu() {
    QMenu* m = root_.ensureSubMenu();
    if (!Name().isEmpty()) m->setObjectName(Name());
    return m;
}

namespace {

// The focused window was just hidden (Ctrl+T into the notification area):
// the toolkit reports the lost focus only a moment later, and that report
// closes every open menu. A menu opened in between waits for it, a few
// hundred milliseconds at most.
void awaitPendingDeactivation() {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    if (const QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible()) return;
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    // With the loop as context the connection ends with it, so the lambda cannot run on a loop
    // that is gone.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &loop,
                     [&loop](Qt::ApplicationState state) {
                         if (state != Qt::ApplicationActive) loop.quit();
                     });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void TPopupMenu::Popup(int x, int y, QWidget* component) {
    awaitPendingDeactivation();
    PopupComponent = component;
    // Runs with PopupComponent already set, so the handler can ask where the menu opens.
    if (OnPopup) Application->Guard(OnPopup);
    menu()->popup(QPoint(x, y));
}

QKeySequence TPopupMenu::KeyOf(const QKeyEvent* event) {
    return QKeySequence(event->keyCombination());
}

bool TPopupMenu::IsShortCut(const QKeySequence& key) {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        for (auto& child : item->Items()) {
            // An item without a shortcut is passed over, so an empty key matches nothing.
            if (!child->ShortCut().isEmpty() && child->ShortCut() == key) return child.get();
            if (TMenuItem* found = find(child.get())) return found;
        }
        return nullptr;
    };
    TMenuItem* item = find(&root_);
    if (!item) return false;
    PopupComponent = nullptr;
    if (OnPopup) Application->Guard(OnPopup);
    // OnPopup may have just enabled or disabled the item, and Click goes by that; the item must
    // still exist.
    item->Click();
    return true;
}
