#pragma once
#include <QPushButton>

// A push button that, like a focused button of the original platform, is
// also pressed by Enter and the keypad's Enter.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
