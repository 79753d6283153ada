#pragma once
#include "Base/PathBytes.h"

#include <QByteArrayView>
#include <functional>

// Replaces the file at `path` with `bytes` all at once: a temporary file
// ".<name>.XXXXXX" in the same folder, created 0600, flushed to disk, given
// the old file's mode when that was the user's own, and renamed over the old
// one; then the folder is flushed. Symbolic links are followed and kept (a
// link to a file that does not exist yet creates it), but never another
// user's (FileAccess::TrustedOwner). A read-only file is refused rather than
// replaced, as an in-place write would be, unless `evenUnwritable` (the user
// agreed to replace a file that could not be read): then the rename replaces
// it wherever the folder lets the user. On failure the old file stays as it
// was. A save that went through removes what killed saves left: our own
// temporary files of this name, older than five minutes. Returns 0 or the
// FileAccess::Problem.
//
// The bytes may come in pieces: `contents` hands each to the sink it is
// given, which writes it and gives 0 or the problem that ends the save (and
// then `contents` gives that problem back); nothing of the whole need be in
// memory at once.
using ByteSink = std::function<int(QByteArrayView)>;
using FileContents = std::function<int(const ByteSink&)>;
int ReplaceFile(const PathBytes& path, const FileContents& contents, bool evenUnwritable = false);
int ReplaceFile(const PathBytes& path, const QByteArray& bytes, bool evenUnwritable = false);
