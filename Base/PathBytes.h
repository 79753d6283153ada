#pragma once
#include <QByteArray>

// A path as the file system's bytes, what open() and stat() take, in
// whatever encoding it was made; never Windows-932 text (AnsiString), though
// both are bytes.
using PathBytes = QByteArray;
