#pragma once
// What the in-process benchmarks share: the program's folder, the one real
// main window, and the generated histories.
#include "Platform/System/Text.h"

#include <QString>
#include <vector>

class TForm1;

namespace Bench {

// The temporary program folder: the program file's path points into it, so
// the settings file is <folder>/Pirum.ini.
QString folder();
QString file(const QString& name);
void setUp();    // after the QApplication and the TApplication exist
void tearDown(); // before they go

// The real main window, built once (offscreen), with no settings file.
TForm1& form();

// Error boxes the program would have shown since the last call.
QStringList takeErrors();

// Writes the settings file of the settings benchmarks (fourteen lists of
// 10 000 entries) to `path`.
bool writeSettingsFile(const QString& path);

// A history of `count` entries for list `list`: Japanese and ASCII values
// mixed, all different, Windows-932 bytes.
std::vector<AnsiString> history(int list, int count);

} // namespace Bench
