#pragma once
#include <QIcon>
#include <QString>

// An icon from one of the program's XPM resources, read without probing the
// image formats (which would load every image plug-in at start-up).
QIcon LoadXpmIcon(const QString& resource);
