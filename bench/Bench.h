#pragma once
// What the in-process benchmarks share: the run's program folder and real
// main window (bench_main.cpp), and the settings file of the settings
// benchmarks (bench_settings.cpp).
#include "support/WindowFixture.h"

namespace Bench {

// The run's program folder: the settings file is folder().file("Pirum.ini").
ProgramFolder& folder();
// The real main window, built at its first use (offscreen), in that folder.
TForm1& form();

// Writes the settings file of the settings benchmarks (fourteen lists of
// 10 000 entries) to `path`.
bool writeSettingsFile(const QString& path);
// The same lists for each of `people` people (the first one's sections,
// [Users], then [User2] ...), about 40 MB for nine.
bool writeFamilyFile(const QString& path, int people);

} // namespace Bench
