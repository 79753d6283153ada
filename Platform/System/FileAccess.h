#pragma once
#include "Base/PathBytes.h"

#include <QString>
#include <cstdint>
#include <optional>

// A private file read whole, and why a file could not be read or written.
// Only the user's own files and links, and root's, are followed, read and
// written. Paths are the file system's bytes.
namespace FileAccess {

// Why a file could not be read or written: 0, an errno value, or one of these.
enum Problem : int {
    NoProblem = 0,
    Unread = -1, // a save over a file that could not be read at start
    TooLarge = -2,
    OthersFile = -3, // a file or link of another user
    LinkFolder = -4, // a link to a file whose folder does not exist
    NotAFile = -5,
    FolderNotWritable = -6, // no new file may be made in the folder
    SaveTooLarge = -7,      // what would be written is larger than what is read
    UnknownEncoding = -8,   // a settings file whose encoding cannot be told
};
// The problem in the user's words; `sizeLimit` is the limit TooLarge refers to.
QString Reason(int problem, bool reading, qsizetype sizeLimit);

// What one stat tells about a file; a change in any of it means someone else
// wrote the file.
struct Stamp {
    bool exists = false;
    bool regular = false;
    uint64_t device = 0, inode = 0, mode = 0;
    int64_t size = 0, modified = 0, changed = 0; // times in nanoseconds
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const PathBytes& path);

// Links at `path` that lead round in a loop (or too far to follow).
bool LinkLoop(const PathBytes& path);

// The user's own, or root's.
bool TrustedOwner(unsigned uid);

// Another user's link at `path`, or another user's file where it leads.
bool OwnedByOthers(const PathBytes& path);

struct Contents {
    std::optional<QByteArray> bytes; // nullopt when the file could not be read
    Stamp stamp;                     // of the file as read
    int problem = NoProblem;
};
// The whole file: a regular file of a trusted owner, at most `sizeLimit` bytes.
Contents ReadWhole(const PathBytes& path, qsizetype sizeLimit);

} // namespace FileAccess
