/*
 * Opens the real TForm1 in a temporary program folder and reads or sets its rows. openWindow()
 * makes both, showWindow() replaces the window alone, and combo() needs a window to be there. Text
 * changes between QString and the drop-downs' Windows-932 strings here.
 */
#include "support/WindowFixture.h"

#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"

#include <QLabel>
#include <QtTest>

TComboBox* WindowFixture::combo(int row) const {
    return form->row(row).combo;
}

bool WindowFixture::openWindow() {
    form.reset();
    folder = std::make_unique<ProgramFolder>();
    return showWindow();
}

bool WindowFixture::showWindow() {
    // Assignment alone would build the new window while the old one still lived.
    form.reset();
    form = std::make_unique<TForm1>();
    form->show();
    // On a real X server under load the window manager can take seconds.
    return QTest::qWaitForWindowExposed(form.get(), 30000);
}

void WindowFixture::closeWindow() {
    // The window must go first, as the folder holds the application object it was built under.
    form.reset();
    folder.reset();
}

QStringList itemsOf(TComboBox* c) {
    QStringList out;
    for (const AnsiString& s : c->Items()->ToVector())
        out << Cp932::decode(s);
    return out;
}

void setItems(TComboBox* c, const QStringList& items) {
    std::vector<AnsiString> v;
    // Items have to be text that Windows-932 can hold.
    for (const QString& s : items)
        v.push_back(*Cp932::encode(s));
    c->Items()->Assign(v);
}

void setRow(TForm1& form, int row, const QString& text, const QStringList& history) {
    setItems(form.row(row).combo, history);
    // Set after the list, so that replacing the items cannot alter it.
    form.row(row).combo->SetText(text);
}

QString shownNote() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* note = qobject_cast<QLabel*>(w);
            note && note->isVisible() && note->objectName() == QLatin1String("PassiveNote"))
            return note->text();
    return {};
}

void typeText(QWidget* w, const QString& text) {
    // One press and release for each UTF-16 unit; the character travels as the event's text, since
    // Key_unknown names no key.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TMenuItem* menuItem(TForm1& form, const char* name) {
    TMenuItem* item = form.PopupMenu1->Find(QString::fromLatin1(name));
    // qFatal ends the process, so callers need no null check.
    if (!item) qFatal("no menu item %s", name);
    return item;
}
