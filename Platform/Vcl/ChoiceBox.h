#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// A modal box with `buttons`: the index of the one pressed. `defaultButton`
// is also the one Esc presses. The application's choice box, when set,
// answers in the user's place.
int AskChoice(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
              const QStringList& buttons, int defaultButton);
