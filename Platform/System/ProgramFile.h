#pragma once
#include "Base/PathBytes.h"

// The full path of the running program file as the file system's bytes (a
// folder name that is not valid UTF-8 included); empty when the system does
// not say.
PathBytes RunningProgramFile();
