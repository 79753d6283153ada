// The start-up baseline that shows Japanese text: a bare window of the main
// window's size with one label in the program's font. Every program that
// shows Japanese pays for fontconfig, FreeType, HarfBuzz and the font; the
// program is measured against this.
#include "Unit1/WindowFont.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(WindowFont());
    QWidget window;
    window.setWindowTitle(QStringLiteral("label"));
    window.resize(393, 338);
    auto* label = new QLabel(QString::fromUtf8("名　前"), &window);
    label->setGeometry(0, 0, 57, 25);
    window.show();
    return app.exec();
}
