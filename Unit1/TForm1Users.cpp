// The users: several people's rows, one of them shown at a time.
#include "Unit1/TForm1.h"

#include "Base/Isolated.h"
#include "Platform/Vcl/ChoiceBox.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TIconTray.h"
#include "Unit1/UserDialog.h"

#include <QLabel>
#include <QTextBoundaryFinder>
#include <QToolButton>

namespace {
// The width the name tag takes from the boxes.
constexpr int TagWidth = 16;
} // namespace

// Cuts at grapheme boundaries, so a surrogate pair or a letter with its combining mark stays whole
// on one line. An empty name gives an empty text.
QString TForm1::UserTagText(const QString& name) {
    // Written downwards, one character a line, as a name on a tag is.
    QStringList lines;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    // toNextBoundary() returns -1 past the end, which stops the loop. "AB" gives to = 1, then 2,
    // so the pieces are mid(0, 1) and mid(1, 1).
    for (qsizetype from = 0, to; (to = characters.toNextBoundary()) > 0; from = to)
        lines << name.mid(from, to - from);
    return lines.join(u'\n');
}

void TForm1::placeRows(bool tagged) {
    // The boxes give way to the tag: the window keeps its size.
    const int narrower = tagged ? TagWidth : 0;
    // With the tag a box is 257 wide, the buttons start at 258 and 288, and the tag spans 319 to
    // 334. Untagged, the delete button itself ends at 334, so the right edge is the same.
    for (int i = 0; i < RowCount; ++i) {
        Row& r = rows_[size_t(i)];
        r.combo->setGeometry(0, 2 + 24 * i, 273 - narrower, 20);
        r.registerButton->setGeometry(274 - narrower, 2 + 24 * i, 30, 20);
        r.deleteButton->setGeometry(304 - narrower, 2 + 24 * i, 30, 20);
    }
    if (tagged) UserLabel1->setGeometry(334 - narrower + 1, 2, narrower - 1, Panel3->height() - 4);
    UserLabel1->setVisible(tagged);
}

void TForm1::showUser() {
    const int users = data_.UserCount();
    const int current = data_.CurrentUser();
    // The user items are the first userItems_ entries of the menu. Adding and removing happen at
    // the end of that run, so whatever follows them is left alone.
    int items = userItems_;
    for (; items > users; --items)
        Users1->Delete(items - 1);
    // The handler captures the position, not the name, so an item can stay when users change; the
    // loop below rewrites its caption.
    for (; items < users; ++items)
        Users1->Insert(items, QStringLiteral("User%1").arg(items + 1), {})->OnClick =
            [this, u = items] { UserClick(u); };
    userItems_ = users;
    for (int u = 0; u < users; ++u) {
        TMenuItem* item = Users1->Items()[size_t(u)].get();
        const QString name = EntryData::ShownName(data_.UserName(u));
        // A single & in a caption marks the access key, so those in the name are doubled. The
        // first user gets "(&1)" and Ctrl+1; from the tenth on there is no digit left, and an
        // empty sequence clears the shortcut.
        QString caption = QString(name).replace(u'&', QLatin1String("&&"));
        if (u < 9) caption += QStringLiteral("(&%1)").arg(u + 1);
        item->SetCaption(caption);
        item->SetShortCut(u < 9 ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + u)) : QKeySequence());
        item->SetChecked(u == current);
    }
    AddUser1->SetEnabled(users < EntryData::MaxUsers);
    DeleteUser1->SetEnabled(users > 1);

    for (int i = 0; i < RowCount; ++i)
        ShowCurrentValue(i);
    DropTownList(); // of another user's postal code

    const QString name = EntryData::ShownName(data_.UserName(current));
    placeRows(users > 1);
    UserLabel1->setText(UserTagText(name));
    UserLabel1->setToolTip(name);
    trayTip_ = users > 1 ? "Pirum - " + data_.UserName(current) : AnsiString("Pirum");
    tray_->Icon()->SetHint(trayTip_ + closingSoonTip_);
}

void TForm1::UserClick(int user) {
    data_.SwitchTo(user);
    // A person read only now: what their section lacked is said once.
    if (const QString said = data_.TakeReadProblems(); !said.isEmpty())
        Application->ShowWarning(Application->BoxCaption(), said);
}

void TForm1::AddUser1Click() {
    AnsiString name;
    // The check fills name through its pointer each time OK is pressed, so after Accepted it
    // belongs to the text that passed. The -1 stands where a rename passes the user's own index.
    UserDialog dialog(this, QStringLiteral("使う人の追加"), QString(),
                      EntryData::ShownName(data_.UserName(data_.CurrentUser())),
                      [&](const QString& text) { return data_.NameProblem(text, -1, &name); });
    if (dialog.exec() != QDialog::Accepted) return;
    data_.AddUser(name, dialog.CopyCurrent());
}

void TForm1::RenameUser1Click() {
    const int current = data_.CurrentUser();
    AnsiString name;
    // The empty third text keeps the dialog from offering a copy.
    UserDialog dialog(this, QStringLiteral("使う人の名前の変更"),
                      Cp932::decode(data_.UserName(current)), QString(),
                      [&](const QString& text) { return data_.NameProblem(text, current, &name); });
    if (dialog.exec() != QDialog::Accepted) return;
    data_.RenameUser(current, name);
}

void TForm1::DeleteUser1Click() {
    if (data_.UserCount() <= 1) return; // the last one stays
    const int current = data_.CurrentUser();
    const QString name = Isolated(EntryData::ShownName(data_.UserName(current)));
    const int choice = AskChoice(
        this, QMessageBox::Warning, Application->BoxCaption(),
        QStringLiteral("「%1」を削除しますか？\n「%1」の 14 行の履歴がすべて消え、元に戻せません。")
            .arg(name),
        {QStringLiteral("削除する(&D)"), QStringLiteral("キャンセル")}, 1);
    // The answer is the index in the button list: only 0, the first button, deletes.
    if (choice == 0) data_.DeleteUser(current);
}
