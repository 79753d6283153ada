#include "Platform/Vcl/TPopupMenu.h"

#include "Platform/Vcl/TApplication.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

TMenuItem::TMenuItem(const QString& name, const QString& caption)
    : name_(name), caption_(caption), action_(new QAction) {
    action_->setObjectName(name);
    // A separator is a plain line: a text on it would be drawn beside it.
    if (IsSeparator())
        action_->setSeparator(true);
    else
        action_->setText(caption);
    QObject::connect(action_, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem() {
    items_.clear();
    delete action_;
}

QString TMenuItem::Caption() const {
    return caption_;
}
bool TMenuItem::Enabled() const {
    return action_->isEnabled();
}
void TMenuItem::SetEnabled(bool on) {
    action_->setEnabled(on);
}
bool TMenuItem::Checked() const {
    return action_->isChecked();
}

void TMenuItem::SetChecked(bool on) {
    action_->setCheckable(on || action_->isCheckable());
    action_->setChecked(on);
}

QKeySequence TMenuItem::ShortCut() const {
    return action_->shortcut();
}

void TMenuItem::SetShortCut(const QKeySequence& key) {
    // Shown beside the caption; the key itself is dispatched by the control
    // that carries the menu (TPopupMenu::IsShortCut), not globally.
    action_->setShortcut(key);
    action_->setShortcutContext(Qt::WidgetShortcut);
}

void TMenuItem::Click() {
    if (!Enabled() || !OnClick) return;
    Application->Guard(OnClick);
}

QMenu* TMenuItem::ensureSubMenu() {
    if (!subMenu_) {
        subMenu_ = std::make_unique<QMenu>();
        subMenu_->setObjectName(name_ + QLatin1String("Menu"));
        action_->setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

TMenuItem* TMenuItem::Add(const QString& name, const QString& caption) {
    items_.push_back(std::make_unique<TMenuItem>(name, caption));
    ensureSubMenu()->addAction(items_.back()->action_);
    return items_.back().get();
}

TMenuItem* TMenuItem::Find(const QString& name) {
    if (name_ == name) return this;
    for (auto& item : items_)
        if (TMenuItem* found = item->Find(name)) return found;
    return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), root_(QStringLiteral("PopupMenu"), QString()) {
    root_.ensureSubMenu();
}

TPopupMenu::~TPopupMenu() = default;

QMenu* TPopupMenu::menu() const {
    return root_.subMenu();
}

void TPopupMenu::Popup(int x, int y, QWidget* component) {
    PopupComponent = component;
    if (OnPopup) Application->Guard(OnPopup);
    menu()->popup(QPoint(x, y));
}

QKeySequence TPopupMenu::KeyOf(const QKeyEvent* event) {
    return QKeySequence(event->keyCombination());
}

bool TPopupMenu::IsShortCut(const QKeySequence& key) {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        for (auto& child : item->Items()) {
            if (!child->ShortCut().isEmpty() && child->ShortCut() == key) return child.get();
            if (TMenuItem* found = find(child.get())) return found;
        }
        return nullptr;
    };
    TMenuItem* item = find(&root_);
    if (!item) return false;
    PopupComponent = nullptr;
    if (OnPopup) Application->Guard(OnPopup);
    item->Click();
    return true;
}
