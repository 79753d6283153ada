#pragma once
// Module state of the system-controls unit; it lives for the whole process.
#include "Platform/System/Handles.h"

#include <cstdint>

namespace SysCtrls {

// Numbers the tray icons of the process 1, 2, 3, ... in construction order.
extern std::int32_t TrayIconCount;
// Live single-instance guards of the process.
extern std::int32_t SingleInstanceCount;
// The first copy's window that a duplicate brings forward as it ends; 0 when
// none was found.
extern ProcessId FirstInstanceWindow;

// The unit's initialisation and finalisation: once per process, the
// finalisation after the application's windows are gone.
void Initialize();
void Finalize();

} // namespace SysCtrls
