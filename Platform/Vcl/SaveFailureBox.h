#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The boxes that follow a failed save of the settings: the user is never
// trapped in a window that cannot close, and nothing is lost unasked.
namespace SaveFailureBox {

enum Choice { Retry, Cancel, QuitWithoutSaving };

// Error icon, `caption`, the message and three buttons: 再試行, キャンセル
// (the default, also Esc: back to the window with its data) and
// 保存せずに終了, which counts only after the user confirms it. The
// application's choice box, when set, answers in the user's place.
Choice Ask(QWidget* owner, const QString& caption, const QString& message);

// Whether a settings file that could not be read may be replaced.
bool ConfirmOverwrite(QWidget* owner, const QString& caption, const QString& path);

} // namespace SaveFailureBox
