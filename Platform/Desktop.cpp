/*
 * Opens web addresses and shows an about box, each through a replaceable function held for the
 * whole program. While none is set, or after an empty one is given, Qt's own services do the work.
 */
#include "Platform/Desktop.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace Desktop {
namespace {
std::function<void(const QString&)> urlOpener;
std::function<void(QWidget*, const QString&, const QString&, const QIcon&)> aboutBox;
} // namespace

void OpenUrl(const QString& address) {
    if (urlOpener) return urlOpener(address);
    // StrictMode leaves a malformed address invalid instead of having QUrl mend it.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void SetUrlOpener(std::function<void(const QString&)> opener) { urlOpener = std::move(opener); }

void ShowAbout(QWidget* owner, const QString& application, const QString& notice,
               const QIcon& icon) {
    if (aboutBox) return aboutBox(owner, application, notice, icon);
    QString lines = notice;
    // Line ends are made plain before the text is shown, and trimmed() drops blank lines around
    // it.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(owner);
    box.setWindowTitle(QStringLiteral("%1のバージョン情報").arg(application));
    box.setIconPixmap(icon.pixmap(32, 32));
    box.setText(application);
    box.setInformativeText(lines.trimmed());
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    // Returns only when the box is closed.
    box.exec();
}

void SetAboutBox(std::function<void(QWidget*, const QString&, const QString&, const QIcon&)> box) {
    aboutBox = std::move(box);
}

} // namespace Desktop
