#pragma once
// A row's text in the form a web form asks for: width, kana, separators,
// parts, dates. Plain text in, plain text out; no widgets.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace CopyFormats {

enum class Format {
    Halfwidth,             // full-width Latin, digits, symbols, space to half width
    Fullwidth,             // half-width Latin, digits, symbols, space, katakana to full width
    Katakana,              // hiragana and half-width katakana to full-width katakana
    Hiragana,              // katakana of either width to hiragana
    HalfwidthKana,         // hiragana and katakana to half-width katakana
    NoSeparators,          // without spaces and the dashes between digits
    HalfwidthNoSeparators, // both of the above: what phone and postal fields ask for
    Standard,              // machine-dependent and variant characters as every form takes them
    Part1,
    Part2,
    Part3,
    Age,        // a birth date to the age in whole years on `today`
    Western,    // a date as 2000年4月1日
    Japanese,   // a date as 平成12年4月1日
    DateDigits, // a date as 20000401
    DateSlash,  // a date as 2000/04/01
    Year,       // a date's year alone: 2000
    Month,      // its month alone: 4
    Day,        // its day alone: 1
};

// The text converted, or nothing when the format does not apply to it:
// nothing would change, there is no such part, or no date in it.
std::optional<QString> Convert(Format format, const QString& text, QDate today);

// The text's parts: split at spaces of either width and at dashes between
// digits; ten or eleven digits alone are split as a Japanese phone number.
QStringList Parts(const QString& text);

// The first date in the text, Western or in a Japanese era.
std::optional<QDate> FindDate(const QString& text);

// The text as dates are read in it: half width, era squares as names,
// kanji numerals as digits.
QString DateText(const QString& text);
// A date in a DateText: where it starts and ends, and its day. A month and
// day alone (1月31日, 1/31) have year 0: the reader knows which year.
struct DateAt {
    qsizetype start = 0, end = 0;
    int year = 0, month = 0, day = 0;
};
// Every date of a DateText in reading order: those FindDate reads, then
// months and days alone where no such date is.
QList<DateAt> DatesIn(const QString& dateText);

} // namespace CopyFormats
