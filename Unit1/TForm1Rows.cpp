// The main window's row operations: copy, register, Enter, pick, delete.
#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/System/Clipboard.h"
#include "Platform/System/Log.h"
#include "Platform/System/SyntheticPaste.h"
#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/RowRules.h"
#include "Unit1/Utf8.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

// ---- Row operations ----

void TForm1::CopyText(int i) {
    PutOnClipboard(rows_[size_t(i)].combo->Text());
    ShowCopied(i);
}

void TForm1::showNote(int i, const QString& text, int msecs) {
    // A tooltip: it takes neither the focus nor a click. With the window
    // hidden it shows at the pointer (the notification-area menu).
    QPushButton* label = rows_[size_t(i)].label;
    const QPoint at = label->isVisible()
                          ? label->mapToGlobal(QPoint(label->width() / 2, label->height() / 2))
                          : QCursor::pos();
    ShowPassiveTip(at, text, label->isVisible() ? label : nullptr, msecs);
}

void TForm1::showSaveFailure(int row, const QString& reason) {
    showNote(std::max(row, 0), utf8("保存できません。閉じるときにもう一度保存します。\n") + reason,
             6000);
}

void TForm1::RegisterText(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    const auto bytes = RowRules::Registrable(*c->Items(), c->Text(), IniGT1->Unicode());
    if (bytes) addToHistory(i, *bytes);
}

void TForm1::EnterKey(int i, QChar& key) {
    // Only a carriage return on a new, non-empty text is taken (and swallowed).
    if (key != QChar(13)) return;
    TComboBox* c = rows_[size_t(i)].combo;
    const auto bytes = RowRules::Registrable(*c->Items(), c->Text(), IniGT1->Unicode());
    if (!bytes) return;
    key = QChar(0);
    addToHistory(i, *bytes);
}

void TForm1::addToHistory(int i, const AnsiString& bytes) {
    TComboBox* c = rows_[size_t(i)].combo;
    // Entry 0 of the file, which a restart shows.
    RowRules::Register(*c->Items(), bytes);
    // Some characters are kept as others (〜 as ～, ¥ as \): the row shows at
    // once what is kept, and what a copy gives.
    const QString kept = Cp932::decode(bytes);
    if (c->Text() != kept) c->SetText(kept);
    FillReading(i, kept);
}

void TForm1::FillReading(int i, const QString& text) {
    // The two kana rows hold one reading: a value registered in one is
    // offered in the other, where Enter keeps it.
    const bool kana = i == RowIndex(RowId::Kana);
    if (!kana && i != RowIndex(RowId::Hira)) return;
    TComboBox* other = row(kana ? RowId::Hira : RowId::Kana).combo;
    if (!other->Text().isEmpty()) return;
    const auto format = kana ? CopyFormats::Format::Hiragana : CopyFormats::Format::Katakana;
    other->SetText(CopyFormats::Convert(format, text, {}).value_or(text));
}

void TForm1::PickItem(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    if (!RowRules::Pick(*c->Items(), c->ItemIndex())) return;
    c->SetItemIndex(0);
    SetHint(i, c->Text());
}

void TForm1::DeleteSelected(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    RowRules::Delete(*c->Items(), c->ItemIndex());
    c->SetItemIndex(-1);
    c->SetText(QString());
}

void TForm1::ShowCurrentValue(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    c->SetItemIndex(-1);
    c->SetText(Cp932::decode(c->Items()->Get(0)));
    SetHint(i, c->Text());
}

void TForm1::SetHint(int i, const QString& hint) {
    Row& r = rows_[size_t(i)];
    r.hint = hint;
    // The tooltip shows the hint up to its first "|"; none when that is empty.
    r.label->setToolTip(hint.left(hint.indexOf(u'|') < 0 ? hint.size() : hint.indexOf(u'|')));
}
