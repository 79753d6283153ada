#include "Unit1/CopyFormats.h"

#include "Base/Text.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Unit1/IbmKanji.h"
#include "Unit1/PhonePlan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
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
// ￣ ￤ ￦ stay: their narrow forms (¯ ¦ ₩) are not in Windows-932.
const char* const HalfwidthId =
    "[[\\uFF01-\\uFF5E][\\u3000][\\uFFE0-\\uFFE2\\uFFE5]] Fullwidth-Halfwidth";
const char* const FullwidthId = "[\\u0020-\\u007E\\uFF61-\\uFF9F] Halfwidth-Fullwidth";
const char* const KatakanaId =
    "[\\u3041-\\u309F\\uFF61-\\uFF9F]; [\\uFF61-\\uFF9F] Halfwidth-Fullwidth; "
    "[\\u3041-\\u3096\\u309D-\\u309F] Hiragana-Katakana";
// Katakana without a hiragana in everyday use stay katakana; the long-vowel
// mark stays a mark (らーめん, as people write it, not らあめん).
const char* const HiraganaId =
    "[\\u30A1-\\u30FE\\uFF61-\\uFF9F]; [\\uFF61-\\uFF9F] Halfwidth-Fullwidth; "
    "[[\\u30A1-\\u30FE]-[ヴヵヶヷ-ヺー]] Katakana-Hiragana";
// 半角カナ in two steps, with the kana that have no half-width form between
// them. After `halfwidth`, so spaces, digits, Latin letters and symbols are
// already narrow.
const char* const KanaToKatakanaId = "[\\u3041-\\u3096\\u309D-\\u309F] Hiragana-Katakana";
const char* const NarrowKanaId = "[\\u3001\\u3002\\u300C\\u300D\\u309B\\u309C\\u30A1-\\u30FC] "
                                 "Fullwidth-Halfwidth";

// 標準文字, first step: Unicode's compatibility mapping (NFKC) of the
// characters that Windows-932 has beyond JIS X 0208 and that forms refuse:
// ① → 1, Ⅲ → III, ㈱ → (株), ㍻ → 平成, ㌔ → キロ, № → No, ℡ → TEL, ＂ → ",
// and the compatibility ideographs. Nothing else: full-width letters and half-width
// kana stay as they are.
const char* const StandardId = "[[\\u2460-\\u24FF][\\u2160-\\u217F][\\u3200-\\u33FF]"
                               "[\\uF900-\\uFAFF]\\u2116\\u2121\\uFF02\\uFF07] NFKC";

QString transliterate(const char* id, const QString& text) {
    struct Cache {
        const char* id;
        std::unique_ptr<icu::Transliterator> t;
    };
    static Cache cache[] = {{HalfwidthId, {}}, {FullwidthId, {}},      {KatakanaId, {}},
                            {HiraganaId, {}},  {KanaToKatakanaId, {}}, {NarrowKanaId, {}},
                            {StandardId, {}}};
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

// 標準文字, second step: characters without a compatibility mapping.
// Kanji: IBM extension kanji of Windows-932 that family names use, each with
// the JIS X 0208 kanji it is a variant of; forms checked against JIS X 0208
// refuse the former.
// Signs: where Windows-932 (Microsoft's CP932.TXT) and JIS X 0208 (Unicode's
// JIS0208.TXT) map one character to different code points, the Windows one,
// which forms on this code page take.
constexpr std::pair<char16_t, char16_t> StandardCharacters[] = {
    {u'髙', u'高'}, {u'﨑', u'崎'}, {u'德', u'徳'}, {u'\uFA10', u'塚'}, {u'栁', u'柳'},
    {u'濵', u'濱'}, {u'〜', u'～'}, {u'‖', u'∥'},   {u'−', u'－'},      {u'—', u'―'},
    {u'¢', u'￠'},  {u'£', u'￡'},  {u'¬', u'￢'},
};

// One character's compatibility mapping, unless that would take a character
// Windows-932 holds (凞 U+FA15, 蘒 U+FA20) to one it lacks.
QString standardCharacter(QChar c) {
    const QString mapped = transliterate(StandardId, QString(c));
    if (mapped == QString(c) || !Cp932::encode(QString(c)) || Cp932::encode(mapped)) return mapped;
    return QString(c);
}

QString standard(const QString& text) {
    QString out;
    for (QChar c : text)
        out += c.isSurrogate() ? QString(c) : standardCharacter(c);
    for (QChar& c : out) {
        for (const auto& [from, to] : StandardCharacters)
            if (c == QChar(from)) c = QChar(to);
        // The other IBM extension kanji whose variant is in JIS X 0208.
        for (const auto& [from, to] : IbmKanjiVariants)
            if (c == QChar(from)) c = QChar(to);
    }
    return out;
}

// Kana that banks' and card companies' half-width rules write with the
// nearest half-width kana, having none of their own; the spacing sound marks,
// which the width step leaves.
constexpr std::pair<char16_t, char16_t> NarrowedKana[] = {
    {u'ヰ', u'イ'}, {u'ヱ', u'エ'}, {u'ヮ', u'ワ'}, {u'ヵ', u'カ'},
    {u'ヶ', u'ケ'}, {u'゛', u'ﾞ'},  {u'゜', u'ﾟ'},
};

bool isHalfwidthKana(QChar c) {
    return c >= u'\uFF66' && c <= u'\uFF9D';
}

// A spacing sound mark typed after a kana (か゛, ハ゜) is the voiced kana it
// stands for; after a half-width kana it is that kana's half-width mark. A
// half-width mark after anything else is the spacing mark, not half a letter.
QString joinSoundMarks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const bool voiced = c == u'゛' || c == u'ﾞ', semi = c == u'゜' || c == u'ﾟ';
        if ((voiced || semi) && !out.isEmpty()) {
            if (isHalfwidthKana(out.back())) {
                out += voiced ? u'ﾞ' : u'ﾟ';
                continue;
            }
            const QString joined = (QString(out.back()) + QChar(voiced ? 0x3099 : 0x309A))
                                       .normalized(QString::NormalizationForm_C);
            if (joined.size() == 1) {
                out.back() = joined[0];
                continue;
            }
        }
        out += voiced ? QChar(u'゛') : semi ? QChar(u'゜') : c;
    }
    return out;
}

QString halfwidthKana(const QString& text) {
    QString out = transliterate(KanaToKatakanaId, text);
    for (QChar& c : out)
        for (const auto& [from, to] : NarrowedKana)
            if (c == QChar(from)) c = QChar(to);
    return transliterate(NarrowKanaId, out);
}

// Characters that people and input methods type for the hyphen in numbers.
constexpr std::u16string_view Dashes = u"-‐‑‒–—―−ーｰ－";

bool isDash(QChar c) {
    return Dashes.find(char16_t(c.unicode())) != std::u16string_view::npos;
}
bool isDigit(QChar c) {
    return c.isDigit();
}
bool isLongVowelMark(QChar c) {
    return c == u'ー' || c == u'ｰ';
}

// 半角: the width change, and a dash next to a digit becomes "-". The
// long-vowel mark is a dash only between digits (２ー３, 03ー1234): after
// kana it is the mark (センター２Ｆ).
QString halfwidth(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!isDash(out[i])) continue;
        const bool after = i > 0 && isDigit(text[i - 1]);
        const bool before = i + 1 < text.size() && isDigit(text[i + 1]);
        if (isLongVowelMark(out[i]) ? after && before : after || before) out[i] = u'-';
    }
    return transliterate(HalfwidthId, out);
}

// The groups in the width of the digits as written.
QStringList wideAs(const QString& text, QStringList groups) {
    const auto wide = std::find_if(text.begin(), text.end(), isDigit);
    if (wide != text.end() && *wide != QChar(u'0' + wide->digitValue()))
        for (QString& g : groups)
            for (QChar& c : g)
                c = QChar(0xFF10 + c.digitValue());
    return groups;
}

// The plan's module, loaded once, from the folders the program trusts as it
// trusts its postal table's: beside the program, in an installation's
// lib/pirum, or (for the tests and benchmarks below it) the build folder.
PirumPhoneNational phonePlan() {
    static const PirumPhoneNational plan = []() -> PirumPhoneNational {
        const QString program = QCoreApplication::applicationDirPath();
        const QStringList folders = {
            program, QDir::cleanPath(program + QStringLiteral("/" PIRUM_PLAN_FROM_PROGRAM)),
            QStringLiteral(PIRUM_PLAN_BUILD_DIR)};
        for (const QString& folder : folders) {
            const QString file = QDir(folder).filePath(QStringLiteral(PIRUM_PHONE_PLAN_MODULE));
            const PathBytes path = QFile::encodeName(file);
            if (!Folders::IsFile(path) ||
                !Folders::Untrusted(QFile::encodeName(folder)).isEmpty() ||
                FileAccess::OwnedByOthers(path))
                continue;
            // Kept loaded for the rest of the run, never destroyed: no unload
            // races the exit.
            static QLibrary* const library = new QLibrary;
            library->setFileName(file);
            if (auto f = reinterpret_cast<PirumPhoneNational>(
                    library->resolve(PIRUM_PHONE_PLAN_FUNCTION))) {
                qCInfo(lcDesktop) << "phone plan loaded from" << file;
                return f;
            }
            qCWarning(lcDesktop) << "phone plan not loaded:" << library->errorString();
        }
        qCWarning(lcDesktop) << "no phone plan module found: phone numbers split as written";
        return nullptr;
    }();
    return plan;
}

// A Japanese phone number in any usual writing (0985123456, 03(1234)5678,
// +81 3-1234-5678, TEL:03-..., full width) grouped as the numbering plan
// groups it; libphonenumber carries the plan. The groups keep the width of
// the digits as written.
std::optional<QStringList> phoneGroups(const QString& text) {
    if (text.size() > 40) return std::nullopt; // longer than any writing of a number
    QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    static const QRegularExpression label(
        QStringLiteral(R"(^(?:tel|phone|電話番号|電話)\s*[.:]?\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    t.remove(label);
    int digits = 0;
    for (QChar c : t) {
        if (isDigit(c))
            ++digits;
        else if (!c.isSpace() && !isDash(c) && c != u'(' && c != u')' && c != u'+' && c != u'.')
            return std::nullopt;
    }
    // A national number starts with its trunk 0, an international one with +81.
    if (digits < 10 || digits > 13 ||
        !(t.startsWith(u'0') || t.startsWith(u'(') || t.startsWith(u'+')))
        return std::nullopt;
    // Where the national numbering plan changed after the libphonenumber data
    // of Debian 12 (the Ministry of Internal Affairs and Communications'
    // assignments, 電気通信番号の指定状況, as libphonenumber's later data
    // carries them, checked against libphonenumber-js 1.13.19): 060 for
    // mobile telephones, grouped as 090 is; area codes merged or split
    // (0539 into 053, 0836-0 into 083, 0863-6 into 086, 086-72 into 0867).
    // The table can go once Debian's libphonenumber groups these itself.
    struct Block {
        std::u16string_view prefixes; // of the national number, its 0 included
        int length;
        int groups[3];
    };
    static constexpr Block ChangedBlocks[] = {
        {u"060", 11, {3, 4, 4}},
        {u"05390 05391 05392 05393 05394 05395 053964 053965 053966 053967 053968 053969 "
         u"053970 053971 053972 053973 053975 053976 053978 053979 05398 08360 086364 086365 "
         u"086367 086368 086369 086737 086738",
         10,
         {3, 3, 4}},
        {u"086720 086721 086725 086727 086729", 10, {4, 2, 4}},
    };
    QString national;
    for (QChar c : t)
        if (isDigit(c)) national += QChar(u'0' + c.digitValue());
    if (t.startsWith(u'+')) {
        if (!national.startsWith(u"81")) return std::nullopt;
        national = u'0' + national.mid(2);
    }
    for (const Block& b : ChangedBlocks) {
        if (national.size() != b.length) continue;
        for (const QStringView prefix :
             QStringView(b.prefixes.data(), qsizetype(b.prefixes.size())).split(u' ')) {
            if (!national.startsWith(prefix)) continue;
            QStringList groups;
            qsizetype at = 0;
            for (const int g : b.groups) {
                groups << national.mid(at, g);
                at += g;
            }
            return wideAs(text, groups);
        }
    }
    const PirumPhoneNational plan = phonePlan();
    if (!plan) return std::nullopt;
    const QByteArray utf8 = t.toUtf8();
    char out[64];
    const int length = plan(utf8.constData(), std::size_t(utf8.size()), out, sizeof out);
    if (length < 0) return std::nullopt;
    const QString formatted = QString::fromUtf8(out, length);
    const QStringList groups = formatted.split(u'-');
    if (groups.size() < 2) return std::nullopt;
    return wideAs(text, groups);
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
    static Eras all = [] {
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
                R"((%1)[\s.]*(\d{1,2}|元)\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})(?!\d))")
                .arg(alternatives.join(u'|')));
        e.japanese.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        return e;
    }();
    return all;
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

// A match of Eras::japanese (era name, initial or letter; year or 元; month;
// day) as a date, when it is one inside its era.
std::optional<QDate> eraDate(const QRegularExpressionMatch& m) {
    const Eras& e = eras();
    const QString name = m.captured(1);
    int era = -1;
    for (int i = 0; i < e.names.size(); ++i)
        if (name == e.names[i] || name == e.names[i].left(1) ||
            name.compare(e.letters[i], Qt::CaseInsensitive) == 0)
            era = i;
    if (era < 0) return std::nullopt;
    const int year = m.captured(2) == u"元" ? 1 : m.captured(2).toInt();
    return fromEra(era, year, m.captured(3).toInt(), m.captured(4).toInt());
}

// Kanji numerals as digits, for dates written in them: 平成十二年四月一日,
// 二〇〇〇年. Both writings: with 十 百 千 (十二 = 12), and digit by digit
// (二〇〇〇 = 2000).
QString kanjiNumeralsAsDigits(const QString& text) {
    static constexpr std::u16string_view Digits = u"〇一二三四五六七八九";
    const auto digit = [](QChar c) { return Digits.find(char16_t(c.unicode())); };
    const auto unit = [](QChar c) {
        return c == u'十' ? 10 : c == u'百' ? 100 : c == u'千' ? 1000 : 0;
    };
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() &&
               (digit(text[end]) != std::u16string_view::npos || unit(text[end])))
            ++end;
        if (end == i) {
            out += text[i++];
            continue;
        }
        const QStringView run = QStringView(text).mid(i, end - i);
        if (std::any_of(run.begin(), run.end(), unit)) {
            int value = 0, pending = -1;
            for (QChar c : run) {
                if (const int u = unit(c)) {
                    value += (pending < 0 ? 1 : pending) * u;
                    pending = -1;
                } else {
                    pending = int(digit(c));
                }
            }
            out += QString::number(value + std::max(pending, 0));
        } else {
            for (QChar c : run)
                out += QChar(u'0' + int(digit(c)));
        }
        i = end;
    }
    return out;
}

// The era squares as the era's name: ㍻ → 平成, ㋿ → 令和.
QString eraSquaresAsNames(const QString& text) {
    static const QString squares = QStringLiteral("㍾㍽㍼㍻㋿");
    QString out;
    for (QChar c : text)
        out +=
            squares.contains(c) ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
    return out;
}

} // namespace

std::optional<QDate> FindDate(const QString& text) {
    const QString t = kanjiNumeralsAsDigits(eraSquaresAsNames(halfwidth(text)));
    // The first date in the text, whichever writing it has.
    std::optional<QDate> found;
    qsizetype foundAt = t.size();
    const auto offer = [&](qsizetype at, std::optional<QDate> date) {
        if (date && at < foundAt) {
            found = date;
            foundAt = at;
        }
    };
    Eras& e = eras();
    if (!e.names.isEmpty()) {
        for (auto it = e.japanese.globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (auto date = eraDate(m)) {
                offer(m.capturedStart(), date);
                break;
            }
        }
    }
    static const QRegularExpression western(
        QStringLiteral(R"((?<!\d)(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})(?!\d))"));
    // Eight digits alone, as forms and files write a date: 19900401.
    static const QRegularExpression digits(QStringLiteral(R"((?<!\d)(\d{4})(\d\d)(\d\d)(?!\d))"));
    for (const QRegularExpression* re : {&western, &digits})
        for (auto it = re->globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            if (!date.isValid()) continue;
            offer(m.capturedStart(), date);
            break;
        }
    return found;
}

QString DateText(const QString& text) {
    return kanjiNumeralsAsDigits(eraSquaresAsNames(halfwidth(text)));
}

QList<DateAt> DatesIn(const QString& t) {
    QList<DateAt> dates;
    const auto taken = [&](qsizetype start, qsizetype end) {
        return std::any_of(dates.begin(), dates.end(),
                           [&](const DateAt& d) { return start < d.end && d.start < end; });
    };
    const auto add = [&](const QRegularExpressionMatch& m, QDate date) {
        if (date.isValid() && !taken(m.capturedStart(), m.capturedEnd()))
            dates << DateAt{m.capturedStart(), m.capturedEnd(), date.year(), date.month(),
                            date.day()};
    };
    Eras& e = eras();
    if (!e.names.isEmpty()) {
        for (auto it = e.japanese.globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (auto date = eraDate(m)) add(m, *date);
        }
    }
    static const QRegularExpression western(
        QStringLiteral(R"((?<![\d.])(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})(?!\d))"));
    for (auto it = western.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        add(m, QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    }
    // 1月31日 and 1/31 (not a part of 2027/1/31 or of 1/31/…).
    static const QRegularExpression monthDay(
        QStringLiteral(R"((?<![\d/.年-])(\d{1,2})\s*(?:月\s*(\d{1,2})\s*日|/(\d{1,2})(?![\d/])))"));
    for (auto it = monthDay.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int month = m.captured(1).toInt();
        const int day = (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toInt();
        // A leap year, so that 2月29日 is a day.
        if (!QDate(2000, month, day).isValid() || taken(m.capturedStart(), m.capturedEnd()))
            continue;
        dates << DateAt{m.capturedStart(), m.capturedEnd(), 0, month, day};
    }
    std::sort(dates.begin(), dates.end(),
              [](const DateAt& a, const DateAt& b) { return a.start < b.start; });
    return dates;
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
    if (auto groups = phoneGroups(text)) return *groups;
    // Seven digits alone are a postal code: 160 / 0023, as forms ask for it.
    if (const QString t = text.trimmed();
        t.size() == 7 &&
        std::all_of(t.begin(), t.end(), [](QChar c) { return c.digitValue() >= 0; }))
        return {t.left(3), t.mid(3)};
    return splitAtSeparators(text);
}

std::optional<QString> Convert(Format format, const QString& text, QDate today) {
    QString out;
    switch (format) {
    case Format::Halfwidth:
        out = halfwidth(text);
        break;
    case Format::Fullwidth:
        out = transliterate(FullwidthId, joinSoundMarks(text));
        break;
    case Format::Katakana:
        out = transliterate(KatakanaId, joinSoundMarks(text));
        break;
    case Format::Hiragana:
        out = transliterate(HiraganaId, joinSoundMarks(text));
        break;
    case Format::HalfwidthKana:
        out = halfwidthKana(halfwidth(joinSoundMarks(text)));
        break;
    case Format::NoSeparators:
        out = splitAtSeparators(text).join(QString());
        break;
    case Format::HalfwidthNoSeparators:
        out = splitAtSeparators(halfwidth(text)).join(QString());
        break;
    case Format::Standard:
        out = standard(text);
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
    case Format::DateDigits:
    case Format::DateSlash:
    case Format::Year:
    case Format::Month:
    case Format::Day: {
        const auto date = FindDate(text);
        if (!date) return std::nullopt;
        out = format == Format::DateDigits  ? date->toString(u"yyyyMMdd")
              : format == Format::DateSlash ? date->toString(u"yyyy/MM/dd")
              : format == Format::Year      ? QString::number(date->year())
              : format == Format::Month     ? QString::number(date->month())
                                            : QString::number(date->day());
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
