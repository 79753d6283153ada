#pragma once
#include <QString>

// The tables' texts are UTF-8 C strings.
inline QString utf8(const char* text) {
    return QString::fromUtf8(text);
}
