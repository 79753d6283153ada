/*
 * Turns the button indexes that AskChoice gives into decisions about unsaved settings. Each box
 * passes 1 as its default, the button that gives nothing up.
 */
#include "Platform/Vcl/SaveFailureBox.h"

#include "Base/Isolated.h"
#include "Platform/Vcl/ChoiceBox.h"

#include <QMessageBox>

namespace SaveFailureBox {

Choice Ask(QWidget* owner, const QString& caption, const QString& message) {
    const QString text = message + QStringLiteral("\n\n登録した内容はウィンドウに残っています。");
    const int choice = AskChoice(owner, QMessageBox::Critical, caption, text,
                                 {QStringLiteral("再試行(&R)"), QStringLiteral("キャンセル"),
                                  QStringLiteral("保存せずに終了(&Q)")},
                                 1);
    if (choice == 0) return Retry;
    // Indexes follow the button list above: 0 retries, 2 goes on to the confirmation, and anything
    // else counts as Cancel.
    if (choice != 2) return Cancel;
    const int sure =
        AskChoice(owner, QMessageBox::Warning, caption,
                  QStringLiteral(
                      "保存せずに終了しますか？\n前回の保存の後に登録・削除した内容は失われます。"),
                  {QStringLiteral("終了する(&Y)"), QStringLiteral("戻る(&N)")}, 1);
    // Going back does not show the first box again: 2 then 1 gives Cancel, 2 then 0 gives
    // QuitWithoutSaving.
    return sure == 0 ? QuitWithoutSaving : Cancel;
}

bool ConfirmOverwrite(QWidget* owner, const QString& caption, const QString& path) {
    return AskChoice(owner, QMessageBox::Question, caption,
                     QStringLiteral("%1 は起動時に読み込めなかったファイルです。\n"
                                    "今のデータで置き換えますか？ 元の内容は失われます。")
                         .arg(Isolated(path)),
                     {QStringLiteral("置き換える(&O)"), QStringLiteral("キャンセル")}, 1) == 0;
}

} // namespace SaveFailureBox
