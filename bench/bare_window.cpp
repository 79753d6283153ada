// The baseline of the start-up figures: the least a Qt Widgets program does
// to show one window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(393, 338);
    window.show();
    return app.exec();
}
