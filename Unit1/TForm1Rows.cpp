// The main window's row operations: copy, register, Enter, pick, delete.
#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/System/Clipboard.h"
#include "Platform/System/Log.h"
#include "Platform/System/SyntheticPaste.h"
#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/Storable.h"
#include "Unit1/Utf8.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

namespace {

// A full history takes no more: the next start would read no further.
void checkRoom(const TStrings& items) {
    if (items.Count() >= TIniGT::MaxListCount)
        throw Exception(QStringLiteral("履歴は %1 件までです。古い値を削除してから登録してください")
                            .arg(TIniGT::MaxListCount));
}

} // namespace

// ---- Row operations ----

void TForm1::CopyText(int i) {
    PutOnClipboard(rows_[size_t(i)].combo->Text());
    ShowCopied(i);
}

void TForm1::PutOnClipboard(const QString& text) {
    if (KeepOffClipboard1->Checked())
        SetClipboardSecret(text);
    else
        SetClipboardText(text);
}

void TForm1::ShowCopied(int i) {
    if (!PasteOnClick1->Checked()) {
        showNote(i, utf8("コピーしました"), 1000);
        return;
    }
    // After the handler: a menu that chose the copy has let the keyboard go.
    QTimer::singleShot(0, this, [this, i] { pasteCopied(i); });
}

QString TForm1::NoPasteTargetNote() {
    return utf8("貼り付け先が見つかりません。Ctrl+V で貼り付けてください");
}

void TForm1::pasteCopied(int i) {
    // Only what is ours is pasted: another program may have taken the
    // clipboard since.
    const bool ours = QGuiApplication::clipboard()->ownsClipboard();
    const PasteTarget target = FocusedWindow();
    if (ours && target == PasteTarget::Elsewhere && SendPaste(TabAfterPaste1->Checked())) {
        qCInfo(lcPaste) << "pasted row" << i + 1;
        recordPaste();
        if (KeepOffClipboard1->Checked()) RestoreClipboardAfterPaste();
        showNote(i, utf8("コピーしました"), 1000);
        return;
    }
    qCInfo(lcPaste) << "no paste of row" << i + 1 << "clipboard ours:" << ours << "focus:"
                    << (target == PasteTarget::Own ? "own window" : "none that X11 can see");
    showNote(i, NoPasteTargetNote(), 4000);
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
    const QString text = c->Text();
    if (text.isEmpty()) return;
    const AnsiString bytes = Storable(text, IniGT1->Unicode());
    if (c->Items()->ContainsIgnoringCase(bytes)) return;
    addToHistory(i, bytes);
}

void TForm1::EnterKey(int i, QChar& key) {
    // Only a carriage return on a new, non-empty text is taken (and swallowed).
    if (key != QChar(13)) return;
    TComboBox* c = rows_[size_t(i)].combo;
    const QString text = c->Text();
    if (text.isEmpty()) return;
    const AnsiString bytes = Storable(text, IniGT1->Unicode());
    if (c->Items()->ContainsIgnoringCase(bytes)) return;
    key = QChar(0);
    addToHistory(i, bytes);
}

void TForm1::addToHistory(int i, const AnsiString& bytes) {
    TComboBox* c = rows_[size_t(i)].combo;
    checkRoom(*c->Items());
    c->Items()->Add(bytes);
    // Some characters are kept as others (〜 as ～, ¥ as \): the row shows at
    // once what is kept, and what a copy gives.
    const QString kept = Cp932::decode(bytes);
    if (c->Text() != kept) c->SetText(kept);
    FillReading(i, kept);
}

void TForm1::FillReading(int i, const QString& text) {
    // The two kana rows hold one reading: a value registered in one is
    // offered in the other, where Enter keeps it.
    constexpr int NKana = 1, NHira = 2;
    if (i != NKana && i != NHira) return;
    TComboBox* other = rows_[size_t(i == NKana ? NHira : NKana)].combo;
    if (!other->Text().isEmpty()) return;
    const auto format = i == NKana ? CopyFormats::Format::Hiragana : CopyFormats::Format::Katakana;
    other->SetText(CopyFormats::Convert(format, text, {}).value_or(text));
}

void TForm1::PickItem(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    const int index = c->ItemIndex();
    if (index <= 0) return;
    const AnsiString s = c->Items()->Get(index);
    c->Items()->Delete(index);
    c->Items()->Insert(0, s);
    c->SetItemIndex(0);
    SetHint(i, c->Text());
}

void TForm1::DeleteSelected(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    c->Items()->Delete(c->ItemIndex());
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
