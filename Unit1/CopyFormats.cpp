#include "Unit1/CopyFormats.h"

#include <QDateTime>
#include <QRegularExpression>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

namespace CopyFormats {

namespace {

icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Built on first use, so nothing of ICU's rule data is read at start-up.
std::unique_ptr<icu::Transliterator> makeTransliterator(const char* id) {
    UErrorCode error = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, parseError, error));
    if (U_FAILURE(error)) t.reset();
    return t;
}

// Each chain starts with a filter of the characters it changes, so the rest
// of the text is skipped at once; a step's own filter keeps it to its part.
const char* const HalfwidthId = "[[\\uFF01-\\uFF5E][\\u3000][\\uFFE0-\\uFFE6]] Fullwidth-Halfwidth";
const char* const FullwidthId = "[\\u0020-\\u007E\\uFF61-\\uFF9F] Halfwidth-Fullwidth";
const char* const KatakanaId =
    "[\\u3041-\\u309F\\uFF61-\\uFF9F]; [\\uFF61-\\uFF9F] Halfwidth-Fullwidth; "
    "[\\u3041-\\u309F] Hiragana-Katakana";
// Katakana without a hiragana in everyday use stay katakana.
const char* const HiraganaId =
    "[\\u30A1-\\u30FE\\uFF61-\\uFF9F]; [\\uFF61-\\uFF9F] Halfwidth-Fullwidth; "
    "[[\\u30A1-\\u30FE]-[ヴヵヶヷ-ヺ]] Katakana-Hiragana";
const char* const HalfwidthKanaId = "[\\u3001\\u3002\\u300C\\u300D\\u3041-\\u30FC]; "
                                    "[\\u3041-\\u309F] Hiragana-Katakana; "
                                    "[\\u3001\\u3002\\u300C\\u300D\\u309B\\u309C\\u30A1-\\u30FC] "
                                    "Fullwidth-Halfwidth";

QString transliterate(const char* id, const QString& text) {
    struct Cache {
        const char* id;
        std::unique_ptr<icu::Transliterator> t;
    };
    static Cache cache[] = {{HalfwidthId, {}},
                            {FullwidthId, {}},
                            {KatakanaId, {}},
                            {HiraganaId, {}},
                            {HalfwidthKanaId, {}}};
    for (Cache& c : cache) {
        if (c.id != id) continue;
        if (!c.t) c.t = makeTransliterator(id);
        if (!c.t) return text;
        icu::UnicodeString s = toIcu(text);
        c.t->transliterate(s);
        return fromIcu(s);
    }
    return text;
}

// Characters that people and input methods type for the hyphen in numbers.
constexpr std::u16string_view Dashes = u"-‐‑‒–—―−ーｰ－";

bool isDash(QChar c) {
    return Dashes.find(char16_t(c.unicode())) != std::u16string_view::npos;
}
bool isDigit(QChar c) {
    return c.isDigit();
}

// 半角: the width change, and a dash next to a digit becomes "-".
QString halfwidth(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isDash(out[i]) &&
            ((i > 0 && isDigit(text[i - 1])) || (i + 1 < text.size() && isDigit(text[i + 1]))))
            out[i] = u'-';
    return transliterate(HalfwidthId, out);
}

// Japanese phone numbers: how a number of ten or eleven digits is grouped,
// by its first digits (the longest prefix that matches wins). Fixed lines
// have six digits of area code and exchange; area codes not listed have
// four digits.
struct NumberGroups {
    const char* prefixes; // space-separated
    int length;
    int first;
    int second;
};
constexpr NumberGroups PhoneNumbering[] = {
    // mobile, IP, data and toll-free
    {"020 050 060 070 080 090", 11, 3, 4},
    {"0800", 11, 4, 3},
    {"0120 0570 0990", 10, 4, 3},
    // two-digit area codes
    {"03 06 0429 0471", 10, 2, 4},
    // three-digit area codes of the larger cities
    {"011 0177 0188 0196 022 0236 0245 0249 025 026 027 028 029 042 043 044 045 046 047 048 "
     "049 052 053 054 055 058 059 072 073 075 076 077 078 079 082 083 084 086 087 088 089 092 "
     "093 095 096 097 098 099",
     10, 3, 3},
    // four-digit codes inside those ranges
    {"0220 0223 0224 0225 0226 0228 0229 0250 0254 0255 0256 0257 0258 0259 0260 0261 0263 "
     "0264 0265 0266 0267 0268 0269 0270 0274 0276 0277 0278 0279 0280 0282 0283 0284 0285 "
     "0287 0288 0289 0291 0293 0294 0295 0296 0297 0299 0460 0463 0465 0466 0467 0470 0475 "
     "0476 0478 0479 0480 0493 0494 0495 0531 0532 0533 0536 0537 0538 0539 0544 0545 0547 "
     "0548 0550 0551 0553 0554 0555 0556 0557 0558 0581 0584 0585 0586 0587 0594 0595 0596 "
     "0597 0598 0599 0735 0736 0737 0738 0739 0761 0763 0765 0766 0767 0768 0770 0771 0772 "
     "0773 0774 0776 0778 0779 0790 0791 0794 0795 0796 0820 0823 0824 0826 0827 0829 0833 "
     "0834 0835 0836 0837 0838 0845 0846 0847 0848 0863 0865 0866 0867 0868 0869 0875 0877 "
     "0879 0880 0883 0884 0885 0887 0889 0892 0893 0894 0895 0896 0897 0898 0955 0956 0957 "
     "0959 0964 0965 0966 0967 0968 0969 0972 0973 0974 0977 0978 0979 0980 0993 0994 0995 "
     "0996 0997",
     10, 4, 2},
    // five-digit area codes
    {"01267 01372 01374 01377 01392 01397 01398 01456 01457 01466 01547 01558 01564 01586 "
     "01587 01632 01634 01635 01648 01654 01655 01656 01658 04992 04994 04996 04998 05769 "
     "05979 07468 08387 08388 08396 08477 08512 08514 09496 09802 09912 09913 09969",
     10, 5, 1},
};

// The groups of a phone number written as digits alone, or nothing.
std::optional<QStringList> phoneGroups(const QString& text) {
    if (text.size() != 10 && text.size() != 11) return std::nullopt;
    QString digits;
    for (QChar c : text) {
        if (!c.isDigit()) return std::nullopt;
        digits += QChar(u'0' + c.digitValue());
    }
    if (digits[0] != u'0' || digits[1] == u'0') return std::nullopt;
    int first = text.size() == 10 ? 4 : 3, second = text.size() == 10 ? 2 : 4;
    qsizetype matched = 0;
    for (const NumberGroups& g : PhoneNumbering) {
        if (g.length != text.size()) continue;
        for (const QString& prefix : QString::fromLatin1(g.prefixes).split(u' ')) {
            if (prefix.size() > matched && digits.startsWith(prefix)) {
                matched = prefix.size();
                first = g.first;
                second = g.second;
            }
        }
    }
    return QStringList{text.left(first), text.mid(first, second), text.mid(first + second)};
}

// ---- Dates ----

// ICU's Japanese calendar: the eras and their first days.
struct Eras {
    std::unique_ptr<icu::Calendar> calendar;
    int meiji = 0;       // ICU's number of the first era we name
    QStringList names;   // 明治, 大正, … from `meiji` on
    QStringList letters; // M, T, S, H, R
    QRegularExpression japanese;
};

Eras& eras() {
    static Eras e = [] {
        Eras e;
        UErrorCode error = U_ZERO_ERROR;
        const icu::Locale locale("ja_JP@calendar=japanese");
        e.calendar.reset(
            icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, error));
        if (U_FAILURE(error)) return e;
        e.calendar->setLenient(false);
        e.calendar->setTime(icu::Calendar::getNow(), error);
        const int now = e.calendar->get(UCAL_ERA, error);
        e.calendar->clear();
        e.calendar->set(UCAL_EXTENDED_YEAR, 1900);
        e.calendar->set(UCAL_MONTH, UCAL_JANUARY);
        e.calendar->set(UCAL_DATE, 1);
        e.meiji = e.calendar->get(UCAL_ERA, error);
        icu::DateFormatSymbols symbols(locale, "japanese", error);
        int32_t count = 0, narrowCount = 0;
        const icu::UnicodeString* names = symbols.getEraNames(count);
        const icu::UnicodeString* letters = symbols.getNarrowEras(narrowCount);
        for (int era = e.meiji; era < count && era < narrowCount && era <= std::max(now, e.meiji);
             ++era) {
            e.names << fromIcu(names[era]);
            e.letters << fromIcu(letters[era]);
        }
        QStringList alternatives;
        for (const QString& name : e.names)
            alternatives << QRegularExpression::escape(name)
                         << QRegularExpression::escape(name.left(1));
        for (const QString& letter : e.letters)
            alternatives << QRegularExpression::escape(letter);
        e.japanese.setPattern(
            QStringLiteral(
                R"((%1)\s*(\d{1,2}|元)\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})(?!\d))")
                .arg(alternatives.join(u'|')));
        e.japanese.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        return e;
    }();
    return e;
}

UDate toUDate(QDate date) {
    return UDate(date.startOfDay(Qt::UTC).toMSecsSinceEpoch());
}

// The era (index into Eras::names) and year of a date, or nothing before the first era.
std::optional<std::pair<int, int>> eraOf(QDate date) {
    Eras& e = eras();
    if (!e.calendar || e.names.isEmpty()) return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    e.calendar->clear();
    e.calendar->setTime(toUDate(date), error);
    const int era = e.calendar->get(UCAL_ERA, error) - e.meiji;
    const int year = e.calendar->get(UCAL_YEAR, error);
    if (U_FAILURE(error) || era < 0 || era >= e.names.size()) return std::nullopt;
    return std::pair{era, year};
}

std::optional<QDate> fromEra(int era, int year, int month, int day) {
    Eras& e = eras();
    UErrorCode error = U_ZERO_ERROR;
    e.calendar->clear();
    e.calendar->set(UCAL_ERA, e.meiji + era);
    e.calendar->set(UCAL_YEAR, year);
    e.calendar->set(UCAL_MONTH, month - 1);
    e.calendar->set(UCAL_DATE, day);
    const UDate time = e.calendar->getTime(error);
    if (U_FAILURE(error)) return std::nullopt;
    const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(time), Qt::UTC).date();
    // Only a date inside its era: 平成31年5月1日 is 令和元年.
    if (eraOf(date) != std::pair{era, year} || date.month() != month || date.day() != day)
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDate> FindDate(const QString& text) {
    const QString t = halfwidth(text);
    Eras& e = eras();
    if (!e.names.isEmpty()) {
        const QRegularExpressionMatch m = e.japanese.match(t);
        if (m.hasMatch()) {
            const QString name = m.captured(1);
            int era = -1;
            for (int i = 0; i < e.names.size(); ++i)
                if (name == e.names[i] || name == e.names[i].left(1) ||
                    name.compare(e.letters[i], Qt::CaseInsensitive) == 0)
                    era = i;
            const int year = m.captured(2) == u"元" ? 1 : m.captured(2).toInt();
            if (era >= 0)
                if (auto date = fromEra(era, year, m.captured(3).toInt(), m.captured(4).toInt()))
                    return date;
        }
    }
    static const QRegularExpression western(
        QStringLiteral(R"((?<!\d)(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})(?!\d))"));
    const QRegularExpressionMatch m = western.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

namespace {

QStringList splitAtSeparators(const QString& text) {
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isSpace() && !isDash(text[i])) {
            part += text[i++];
            continue;
        }
        // A run of spaces and dashes separates when it holds a space or
        // stands between digits; otherwise it belongs to the text (ラーメン).
        qsizetype end = i;
        bool space = false;
        while (end < text.size() && (text[end].isSpace() || isDash(text[end])))
            space |= text[end++].isSpace();
        if (space || (i > 0 && end < text.size() && isDigit(text[i - 1]) && isDigit(text[end]))) {
            if (!part.isEmpty()) parts << part;
            part.clear();
        } else {
            part += text.mid(i, end - i);
        }
        i = end;
    }
    if (!part.isEmpty()) parts << part;
    return parts;
}

} // namespace

QStringList Parts(const QString& text) {
    const QStringList parts = splitAtSeparators(text);
    if (parts.size() == 1)
        if (auto groups = phoneGroups(parts[0])) return *groups;
    return parts;
}

std::optional<QString> Convert(Format format, const QString& text, QDate today) {
    QString out;
    switch (format) {
    case Format::Halfwidth:
        out = halfwidth(text);
        break;
    case Format::Fullwidth:
        out = transliterate(FullwidthId, text);
        break;
    case Format::Katakana:
        out = transliterate(KatakanaId, text);
        break;
    case Format::Hiragana:
        out = transliterate(HiraganaId, text);
        break;
    case Format::HalfwidthKana:
        out = transliterate(HalfwidthKanaId, text);
        break;
    case Format::NoSeparators:
        out = splitAtSeparators(text).join(QString());
        break;
    case Format::Part1:
    case Format::Part2:
    case Format::Part3: {
        const QStringList parts = Parts(text);
        const int n = int(format) - int(Format::Part1);
        if (parts.size() < 2 || n >= parts.size()) return std::nullopt;
        out = parts[n];
        break;
    }
    case Format::Age: {
        const auto born = FindDate(text);
        if (!born || *born > today) return std::nullopt;
        int age = today.year() - born->year();
        // A 2月29日 birthday comes on 3月1日 in other years.
        if (std::pair{today.month(), today.day()} < std::pair{born->month(), born->day()}) --age;
        out = QString::number(age);
        break;
    }
    case Format::Western: {
        const auto date = FindDate(text);
        if (!date) return std::nullopt;
        out = QStringLiteral("%1年%2月%3日").arg(date->year()).arg(date->month()).arg(date->day());
        break;
    }
    case Format::Japanese: {
        const auto date = FindDate(text);
        const auto era = date ? eraOf(*date) : std::nullopt;
        if (!era) return std::nullopt;
        const QString year = era->second == 1 ? QStringLiteral("元") : QString::number(era->second);
        out = QStringLiteral("%1%2年%3月%4日")
                  .arg(eras().names[era->first], year)
                  .arg(date->month())
                  .arg(date->day());
        break;
    }
    }
    if (out.isEmpty() || out == text) return std::nullopt;
    return out;
}

} // namespace CopyFormats
