#pragma once
#include <QIcon>
#include <QString>
#include <functional>

class QWidget;

// The desktop's services that the menu uses (through TApplication, where
// tests replace them).
namespace Desktop {

// Opens an address in the user's web browser; false when no opener could be
// started.
bool OpenUrl(const QString& address);

// The standard About box, owned by `owner` and shown above it; returns when
// the user closes it. `notice` holds its lines ended by CR LF.
void ShowAbout(QWidget* owner, const QString& application, const QString& notice,
               const QIcon& icon);
// Room beside the About box's title for the frame's icon, buttons and margins.
constexpr int AboutTitleRoom = 120;

} // namespace Desktop
