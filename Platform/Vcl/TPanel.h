#pragma once
#include <QFrame>
#include <functional>

class TPopupMenu;

// A panel: an optional pop-up menu (opened by the right button over the panel
// or any control on it that does not take the click itself, and reached by
// its shortcuts while the focus is inside) and an OnClick for a left click on
// a free spot of the panel. Shift+F10 inside it acts as the Menu key.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    TPopupMenu* PopupMenu = nullptr;
    std::function<void()> OnClick;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
