#pragma once
#include "Base/PathBytes.h"

#include <QString>

// The file system's folders, as the settings file's placement needs them.
// Paths are the file system's bytes.
namespace Folders {

// Creates `folder` and its missing parents, owner-only. Returns 0, or the
// errno of the first one that could not be made.
int MakePath(const PathBytes& folder);

// Why settings may not live in `folder`, or empty when they may: the user
// can write it and nobody else can (see Untrusted).
QString Refusal(const PathBytes& folder);

// Why what lies in `folder` may have been put there by someone else, or
// empty when only the user or root can have: a folder owned by one of them,
// not writable by group or others, not sticky.
QString Untrusted(const PathBytes& folder);

// The home folder of the user the program runs as, from the user database;
// empty when it has no entry.
PathBytes UserHome();

// Whether `path` names a regular file (links followed).
bool IsFile(const PathBytes& path);

} // namespace Folders
