#pragma once
// The conversion items of the 形式を選んでコピー submenu, in menu order: a
// format of the row's text, a part of an address, or a separator ("-").
#include "Unit1/AddressParts.h"
#include "Unit1/CopyFormats.h"

struct FormatItem {
    const char* item;    // menu item name
    const char* caption; // menu caption with its access key
    CopyFormats::Format format = CopyFormats::Format::Halfwidth;
    QString AddressParts::Parts::*addressPart = nullptr; // instead of the format
};

inline const FormatItem FormatItems[] = {
    {"Halfwidth1", "半角(&H)", CopyFormats::Format::Halfwidth},
    {"Fullwidth1", "全角(&Z)", CopyFormats::Format::Fullwidth},
    {"Katakana1", "カタカナ(&K)", CopyFormats::Format::Katakana},
    {"Hiragana1", "ひらがな(&R)", CopyFormats::Format::Hiragana},
    {"HalfwidthKana1", "半角カナ(&N)", CopyFormats::Format::HalfwidthKana},
    {"NoSeparators1", "区切りなし(&D)", CopyFormats::Format::NoSeparators},
    {"HalfwidthNoSeparators1", "半角で区切りなし(&B)", CopyFormats::Format::HalfwidthNoSeparators},
    {"Standard1", "標準文字(&T)", CopyFormats::Format::Standard},
    {"N21", "-"},
    {"Part1", "1番目(&1)", CopyFormats::Format::Part1},
    {"Part2", "2番目(&2)", CopyFormats::Format::Part2},
    {"Part3", "3番目(&3)", CopyFormats::Format::Part3},
    {"Prefecture1", "都道府県(&P)", {}, &AddressParts::Parts::prefecture},
    {"Municipality1", "市区町村(&C)", {}, &AddressParts::Parts::municipality},
    {"Town1", "町域・番地(&O)", {}, &AddressParts::Parts::town},
    {"Building1", "建物(&L)", {}, &AddressParts::Parts::building},
    {"AfterPrefecture1", "都道府県より後(&G)", {}, &AddressParts::Parts::afterPrefecture},
    {"N22", "-"},
    {"Age1", "満年齢(&A)", CopyFormats::Format::Age},
    {"Western1", "西暦(&S)", CopyFormats::Format::Western},
    {"Japanese1", "和暦(&W)", CopyFormats::Format::Japanese},
    {"DateDigits1", "数字8桁(&8)", CopyFormats::Format::DateDigits},
    {"DateSlash1", "年/月/日(&E)", CopyFormats::Format::DateSlash},
    {"Year1", "年(&Y)", CopyFormats::Format::Year},
    {"Month1", "月(&M)", CopyFormats::Format::Month},
    {"Day1", "日(&I)", CopyFormats::Format::Day},
};
