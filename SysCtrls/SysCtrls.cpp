#include "SysCtrls/SysCtrls.h"

namespace SysCtrls {

std::int32_t TrayIconCount = 0;
std::int32_t SingleInstanceCount = 0;
std::intptr_t FirstInstanceWindow = 0;

void Initialize() {}

void Finalize() {}

} // namespace SysCtrls
