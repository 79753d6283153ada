#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// A short note in a tooltip that lets every click through to what lies under
// it: a plain tooltip covers the row below the one it speaks of and swallows
// the click the user aims at that row.
void ShowPassiveTip(const QPoint& globalPos, const QString& text, QWidget* owner, int msecs);
