#include "SysCtrls/SysCtrls.h"

#include "Platform/System/InstanceMark.h"
#include "Platform/Vcl/TApplication.h"

namespace SysCtrls {

void Initialize() {}

void Finalize() {
    // A duplicate's last act, once its own windows are gone, so that the
    // first copy is what stays in front.
    TInstanceMark& mark = Application->InstanceMark();
    if (mark.FirstInstanceWindow != 0) mark.SetForegroundWindow(mark.FirstInstanceWindow);
}

} // namespace SysCtrls
