#include "Platform/System/DesktopSession.h"
#include "Platform/Vcl/QtTranslation.h"
#include "Platform/Vcl/TApplication.h"
#include "Unit1/Program.h"
#include "Unit1/WindowFont.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The program reads nothing from its command line; the toolkit's comes
    // from the desktop session.
    (void)argc;
    // A second start only asks the running copy forward: before the toolkit
    // starts, so that it ends at once and shows nothing of its own.
    if (HandOverToRunningCopy()) return 0;
    DesktopSession::QtArguments qtArgs(argv[0]);
    QApplication qtApp(qtArgs.argc(), qtArgs.argv());
    QApplication::setApplicationName(QStringLiteral("pirum"));
    QApplication::setApplicationVersion(QStringLiteral(PIRUM_PRODUCT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pirum")); // matches the launcher
    QApplication::setQuitOnLastWindowClosed(false); // the main window's close ends the program
    InstallQtTranslation();
    // Before the window is built, so that nothing is laid out twice.
    QApplication::setFont(WindowFont());

    int code = 0;
    {
        TApplication application;
        code = RunProgram(application);
    }
    DesktopSession::EndBeforeToolkit(code);
    return code;
}
