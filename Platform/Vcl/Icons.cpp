/*
 * Loads an XPM resource as an icon; an unreadable one gives a null icon.
 */
#include "Platform/Vcl/Icons.h"

#include <QImageReader>
#include <QPixmap>

QIcon LoadXpmIcon(const QString& resource) {
    QImageReader reader(resource, "xpm");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
