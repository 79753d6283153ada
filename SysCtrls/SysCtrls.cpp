#include "SysCtrls/SysCtrls.h"

#include "Platform/System/InstanceMark.h"

namespace SysCtrls {

std::int32_t TrayIconCount = 0;
std::int32_t SingleInstanceCount = 0;
ProcessId FirstInstanceWindow = 0;

void Initialize() {}

void Finalize() {
    // A duplicate's last act, once its own windows are gone, so that the
    // first copy is what stays in front.
    if (FirstInstanceWindow != 0) InstanceMark().SetForegroundWindow(FirstInstanceWindow);
}

} // namespace SysCtrls
