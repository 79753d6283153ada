#pragma once
// The real main window in a program folder of its own, offscreen, and the
// row helpers that the window tests and the in-process benchmarks share.
#include "Unit1/TForm1.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <memory>

class TComboBox;
class QWidget;

class WindowFixture {
public:
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TForm1> form;

    TComboBox* combo(int row) const;
    // A fresh program folder, then the window in it; false when it never showed.
    bool openWindow();
    // A new window in the same folder (one at a time, as in the program).
    bool showWindow();
    // The window, then the folder.
    void closeWindow();
};

// The background save's wait in the widget tests that await it
// (TForm1::SetSaveDelay); the end-to-end tests keep the program's own.
constexpr int QuickSaveMsecs = 10;

// A drop-down's history as text, and a history set from text.
QStringList itemsOf(TComboBox* c);
void setItems(TComboBox* c, const QStringList& items);
// A row's history and the text in its box.
void setRow(TForm1& form, int row, const QString& text, const QStringList& history);
// Types text as key presses (QTest::keyClicks takes ASCII only).
void typeText(QWidget* w, const QString& text);
// The text of the note the program shows at a row (a copy sign, the postal
// note); empty while none shows.
QString shownNote();
// An item of the window's pop-up menu, by its name; the test ends when there
// is none.
TMenuItem* menuItem(TForm1& form, const char* name);
