#pragma once
// The ids by which the system knows windows and running programs.
#include <cstdint>

// A hidden message window of this process (the tray icon's), known by a
// number of our own; 0 is no window.
using MessageWindow = std::intptr_t;

// The application window of a running copy of the program, known by that
// copy's process id; 0 is none. The single-instance mark finds copies' windows
// by it and brings them forward.
using CopyWindow = std::int32_t;
