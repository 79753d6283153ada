#pragma once
#include "Platform/Vcl/TComponent.h"

#include <QKeySequence>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QKeyEvent;
class QWidget;

// One menu item: caption ("&" marks the access key, "-" a separator),
// enabled flag, check mark, shortcut shown beside it, click handler, sub-items.
// The item keeps its own state; its toolkit action and submenu are built on
// first use (a menu that opens, or a test that asks), with that state.
class TMenuItem {
public:
    TMenuItem(const QString& name, const QString& caption);
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const QString& Name() const { return name_; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    // A choice of the item turns its check mark over before its handler runs.
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool on);
    QKeySequence ShortCut() const { return shortcut_; }
    void SetShortCut(const QKeySequence& key);
    bool IsSeparator() const { return caption_ == QLatin1String("-"); }

    std::function<void()> OnClick;
    // Turns the check mark over (AutoCheck), then runs the click handler; an
    // error ends in the error box.
    void Click();

    TMenuItem* Add(const QString& name, const QString& caption);
    // A new item at `index` among the sub-items, and the sub-item at `index`
    // gone (never from inside its own click).
    TMenuItem* Insert(int index, const QString& name, const QString& caption);
    void Delete(int index);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }
    TMenuItem* Find(const QString& name);

    // The action, with the submenu of the sub-items, built when first asked for.
    QAction* action();
    // The submenu, built (empty when there are no sub-items) when first asked for.
    QMenu* ensureSubMenu();

private:
    void dispatch();

    QString name_;
    QString caption_;
    bool enabled_ = true;
    bool checkable_ = false;
    bool checked_ = false;
    bool autoCheck_ = false;
    QKeySequence shortcut_;
    QAction* action_ = nullptr;
    std::unique_ptr<QMenu> subMenu_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// A pop-up menu: OnPopup runs before every opening, Popup shows the menu at a
// screen point.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    bool AutoPopup = true;
    std::function<void()> OnPopup;
    // The control the menu was last opened on by a right click; none when it
    // was opened elsewhere (the notification-area icon, a shortcut).
    QWidget* PopupComponent = nullptr;

    TMenuItem* Items() { return &root_; }
    TMenuItem* Find(const QString& name) { return root_.Find(name); }

    // Runs OnPopup, then shows the menu with its top-left corner at (x, y).
    // Right after the focused window was hidden it first waits, half a
    // second at most, for the lost focus to be reported: that closes menus.
    void Popup(int x, int y, QWidget* component = nullptr);
    // A key that is the shortcut of some item: runs OnPopup, then the item's
    // click when it is enabled, and returns true (the key is used up).
    bool IsShortCut(const QKeySequence& key);
    static QKeySequence KeyOf(const QKeyEvent* event);

    // The menu, built on first use.
    QMenu* menu();

private:
    TMenuItem root_;
};
