/*
 * Puts a question through the application's replacement when one is set, otherwise through a modal
 * message box, and answers with an index into the caller's button list.
 */
#include "Platform/Vcl/ChoiceBox.h"

#include "Platform/Vcl/TApplication.h"

#include <QPushButton>

int AskChoice(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
              const QStringList& buttons, int defaultButton) {
    if (Application && Application->ChoiceBoxReplacement())
        return Application->ChoiceBoxReplacement()(caption, text, buttons);
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
    // Names and file paths come from outside: a "<b>" in one is text.
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> pressed;
    for (const QString& b : buttons)
        pressed << box.addButton(b, QMessageBox::ActionRole);
    // Indexed without a check: defaultButton must lie within buttons, so the list cannot be empty.
    box.setDefaultButton(pressed[defaultButton]);
    box.setEscapeButton(pressed[defaultButton]);
    box.exec();
    const int i = int(pressed.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    return i < 0 ? defaultButton : i;
}
