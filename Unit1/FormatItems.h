#pragma once
// The conversion items of the 形式を選んでコピー submenu, in menu order.
#include "Unit1/CopyFormats.h"

struct FormatItem {
    const char* item;    // menu item name
    const char* caption; // menu caption with its access key
    CopyFormats::Format format;
};

inline constexpr FormatItem FormatItems[] = {
    {"Halfwidth1", "半角(&H)", CopyFormats::Format::Halfwidth},
    {"Fullwidth1", "全角(&Z)", CopyFormats::Format::Fullwidth},
    {"Katakana1", "カタカナ(&K)", CopyFormats::Format::Katakana},
    {"Hiragana1", "ひらがな(&R)", CopyFormats::Format::Hiragana},
    {"HalfwidthKana1", "半角カナ(&N)", CopyFormats::Format::HalfwidthKana},
    {"NoSeparators1", "区切りなし(&D)", CopyFormats::Format::NoSeparators},
    {"Part1", "1番目(&1)", CopyFormats::Format::Part1},
    {"Part2", "2番目(&2)", CopyFormats::Format::Part2},
    {"Part3", "3番目(&3)", CopyFormats::Format::Part3},
    {"Age1", "満年齢(&A)", CopyFormats::Format::Age},
    {"Western1", "西暦(&S)", CopyFormats::Format::Western},
    {"Japanese1", "和暦(&W)", CopyFormats::Format::Japanese},
};
