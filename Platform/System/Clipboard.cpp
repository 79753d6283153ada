#include "Platform/System/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text); // an empty text stays an empty text, not "nothing"
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}
