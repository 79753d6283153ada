#pragma once
// The system-controls unit's start and end. Its state lives with the
// application's services: the icon numbers with the tray shell, the guard
// count and the first copy's window with the instance mark.

namespace SysCtrls {

// The unit's initialisation and finalisation: once per process, the
// finalisation after the application's windows are gone.
void Initialize();
void Finalize();

} // namespace SysCtrls
