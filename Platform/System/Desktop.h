#pragma once
#include <QIcon>
#include <QString>
#include <functional>

class QWidget;

// The desktop's services that the menu uses. Each can be replaced (tests).
namespace Desktop {

// Opens an address in the user's web browser; the result is not reported.
void OpenUrl(const QString& address);
void SetUrlOpener(std::function<void(const QString&)> opener);

// The standard About box, owned by `owner` and shown above it; returns when
// the user closes it. `notice` holds its lines ended by CR LF.
void ShowAbout(QWidget* owner, const QString& application, const QString& notice,
               const QIcon& icon);
// Room beside the About box's title for the frame's icon, buttons and margins.
constexpr int AboutTitleRoom = 120;
void SetAboutBox(std::function<void(QWidget*, const QString&, const QString&, const QIcon&)> box);

} // namespace Desktop
