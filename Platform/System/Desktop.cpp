#include "Platform/System/Desktop.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>
#include <algorithm>

namespace Desktop {

bool OpenUrl(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void ShowAbout(QWidget* owner, const QString& application, const QString& notice,
               const QIcon& icon) {
    QString lines = notice;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QDialog box(owner);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(QStringLiteral("%1のバージョン情報").arg(application));
    box.setWindowModality(Qt::WindowModal);
    auto* picture = new QLabel(&box);
    picture->setObjectName(QStringLiteral("Icon"));
    picture->setPixmap(icon.pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* name = new QLabel(application, &box);
    name->setObjectName(QStringLiteral("Application"));
    // Each line of the notice whole, never wrapped mid-phrase.
    auto* text = new QLabel(lines.trimmed(), &box);
    text->setObjectName(QStringLiteral("Notice"));
    text->setWordWrap(false);
    text->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* grid = new QGridLayout(&box);
    // The text close beside the icon; any room the title needs goes after it.
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(1, 1);
    grid->addWidget(picture, 0, 0, 2, 1);
    grid->addWidget(name, 0, 1);
    grid->addWidget(text, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    // Sized to its contents, and wide enough for the whole title beside the
    // frame's icon and buttons, whichever font the window manager draws it in.
    const QFontMetrics title(box.font());
    const QFontMetrics system(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int titleWidth = std::max(title.horizontalAdvance(box.windowTitle()),
                                    system.horizontalAdvance(box.windowTitle()));
    const QSize hint = box.sizeHint();
    box.setFixedSize(std::max(hint.width(), titleWidth + AboutTitleRoom), hint.height());
    box.exec();
}

} // namespace Desktop
