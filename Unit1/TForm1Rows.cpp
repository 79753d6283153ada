// The main window's row operations: copy, register, Enter, pick, delete.
#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/Utf8.h"

#include <QCursor>
#include <QPushButton>

// ---- Row operations ----

void TForm1::CopyText(int i) {
    PutOnClipboard(data_.Row(i).Text());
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
    RowModel& r = data_.Row(i);
    if (r.Register(session_.Unicode())) FillReading(i, r.Text());
}

void TForm1::EnterKey(int i, QChar& key) {
    // Only a carriage return on a new, non-empty text is taken (and swallowed).
    if (key != QChar(13)) return;
    RowModel& r = data_.Row(i);
    if (!r.Register(session_.Unicode())) return;
    key = QChar(0);
    FillReading(i, r.Text());
}

void TForm1::FillReading(int i, const QString& text) {
    // The two kana rows hold one reading: a value registered in one is
    // offered in the other, where Enter keeps it.
    const bool kana = i == RowIndex(RowId::Kana);
    if (!kana && i != RowIndex(RowId::Hira)) return;
    RowModel& other = data_.Row(RowIndex(kana ? RowId::Hira : RowId::Kana));
    if (!other.Text().isEmpty()) return;
    const auto format = kana ? CopyFormats::Format::Hiragana : CopyFormats::Format::Katakana;
    other.SetText(CopyFormats::Convert(format, text, {}).value_or(text));
}

void TForm1::PickItem(int i) {
    RowModel& r = data_.Row(i);
    TComboBox* c = rows_[size_t(i)].combo;
    if (!r.Pick(c->ItemIndex())) return;
    c->SetItemIndex(0);
    SetHint(i, r.Text());
}

void TForm1::DeleteSelected(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    data_.Row(i).Delete(c->ItemIndex());
    c->SetItemIndex(-1);
}

void TForm1::ShowCurrentValue(int i) {
    rows_[size_t(i)].combo->SetItemIndex(-1);
    data_.Row(i).ShowCurrent();
    SetHint(i, data_.Row(i).Text());
}

void TForm1::SetHint(int i, const QString& hint) {
    Row& r = rows_[size_t(i)];
    r.hint = hint;
    // The tooltip shows the hint up to its first "|"; none when that is empty.
    r.label->setToolTip(hint.left(hint.indexOf(u'|') < 0 ? hint.size() : hint.indexOf(u'|')));
}
