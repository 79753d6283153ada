#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

// A short note that looks like a tooltip but never takes a click or the
// focus: a note at a row covers the row below it, and a click aimed there
// must reach that row from the moment the note shows. It goes after `msecs`,
// or at the next key or click in the program. One note at a time; `owner`
// (may be null) takes it along when its window goes.
void ShowPassiveTip(const QPoint& globalPos, const QString& text, QWidget* owner, int msecs);

// For tests: runs right after a note has been put on the screen, before the
// program handles anything else.
void SetPassiveTipShownHook(std::function<void(QWidget* note)> hook);
