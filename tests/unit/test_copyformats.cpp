// The copy formats: text in, format, text out (or the item is disabled).
#include "Unit1/CopyFormats.h"

#include <QtTest>

using CopyFormats::Format;

Q_DECLARE_METATYPE(CopyFormats::Format)

namespace {
// An empty expectation: the format does not apply, its item is disabled.
const char* const Disabled = "";
const QDate Today(2025, 2, 28);

struct Case {
    const char* text;
    Format format;
    const char* expected;
    QDate today = Today;
};

const Case Cases[] = {
    // 半角: Latin, digits, symbols and the ideographic space; dashes next to digits
    {"ＡＢＣ　１２３", Format::Halfwidth, "ABC 123"},
    {"Ｔｅｌ：03ー１２３４－5678", Format::Halfwidth, "Tel:03-1234-5678"},
    {"東京都港区１ー２―３", Format::Halfwidth, "東京都港区1-2-3"},
    {"ラーメン１杯", Format::Halfwidth, "ラーメン1杯"},
    {"ヤマダ ﾀﾛｳ", Format::Halfwidth, Disabled},
    {"abc-1", Format::Halfwidth, Disabled},
    // 全角, with voiced half-width kana
    {"abc 123-4", Format::Fullwidth, "ａｂｃ　１２３－４"},
    {"ｶﾞｯｺｳ ﾊﾟﾝ", Format::Fullwidth, "ガッコウ　パン"},
    {"ＡＢＣ山田", Format::Fullwidth, Disabled},
    // カタカナ
    {"やまだ たろう", Format::Katakana, "ヤマダ タロウ"},
    {"ﾔﾏﾀﾞ ﾀﾛｳ", Format::Katakana, "ヤマダ タロウ"},
    {"ゔぁいおりん", Format::Katakana, "ヴァイオリン"},
    {"ヤマダ", Format::Katakana, Disabled},
    // ひらがな: katakana with no hiragana in use stay
    {"ヤマダ タロウ", Format::Hiragana, "やまだ たろう"},
    {"ｳﾞｧｲｵﾘﾝ ｶﾞｯｺｳ", Format::Hiragana, "ヴぁいおりん がっこう"},
    {"ヴヵヶヷ", Format::Hiragana, Disabled},
    {"山田", Format::Hiragana, Disabled},
    // 半角カナ: voiced marks apart
    {"やまだ ガッコウ", Format::HalfwidthKana, "ﾔﾏﾀﾞ ｶﾞｯｺｳ"},
    {"パーティー、「ポン」", Format::HalfwidthKana, "ﾊﾟｰﾃｨｰ､｢ﾎﾟﾝ｣"},
    {"ﾔﾏﾀﾞ", Format::HalfwidthKana, Disabled},
    // 区切りなし
    {"100-0001", Format::NoSeparators, "1000001"},
    {"０３ー１２３４ー５６７８", Format::NoSeparators, "０３１２３４５６７８"},
    {"山田　太郎", Format::NoSeparators, "山田太郎"},
    {"ラーメン", Format::NoSeparators, Disabled},
    {"E-Mail", Format::NoSeparators, Disabled},
    // parts
    {"100-0001", Format::Part1, "100"},
    {"100-0001", Format::Part2, "0001"},
    {"100-0001", Format::Part3, Disabled},
    {"03-1234-5678", Format::Part3, "5678"},
    {"山田 太郎", Format::Part2, "太郎"},
    {"  山田　　太郎 ", Format::Part1, "山田"},
    {"山田太郎", Format::Part1, Disabled},
    {"ラーメン", Format::Part1, Disabled},
    // phone numbers without separators, by the numbering plan
    {"0312345678", Format::Part2, "1234"},
    {"09012345678", Format::Part1, "090"},
    {"09012345678", Format::Part3, "5678"},
    {"0120123456", Format::Part2, "123"},
    {"0120123456", Format::Part3, "456"},
    {"0126712345", Format::Part1, "01267"},
    {"0126712345", Format::Part2, "1"},
    {"0451234567", Format::Part2, "123"},
    {"0223456789", Format::Part1, "0223"},
    {"0123456789", Format::Part2, "45"},
    {"０３１２３４５６７８", Format::Part1, "０３"},
    {"1234567890", Format::Part1, Disabled},
    {"031234567", Format::Part1, Disabled},
    // 満年齢 on 2025-02-28
    {"2000-04-01", Format::Age, "24"},
    {"2000/4/1", Format::Age, "24"},
    {"2000年4月1日生まれ", Format::Age, "24"},
    {"平成12年4月1日", Format::Age, "24"},
    {"H12.4.1", Format::Age, "24"},
    {"２０００／４／１", Format::Age, "24"},
    {"1995-02-28", Format::Age, "30"},
    {"2000-02-29", Format::Age, "24"},
    {"2000-02-29", Format::Age, "25", QDate(2025, 3, 1)},
    {"2000-02-29", Format::Age, "24", QDate(2024, 2, 29)},
    {"2000-03-01", Format::Age, "25", QDate(2025, 3, 1)},
    {"2025-02-28", Format::Age, "0"},
    {"2025-03-01", Format::Age, Disabled},
    {"2000-02-30", Format::Age, Disabled},
    {"25", Format::Age, Disabled},
    // 西暦
    {"平成元年1月8日", Format::Western, "1989年1月8日"},
    {"H31.4.30", Format::Western, "2019年4月30日"},
    {"r1/5/1", Format::Western, "2019年5月1日"},
    {"2000-04-01", Format::Western, "2000年4月1日"},
    {"2000年4月1日", Format::Western, Disabled},
    {"平成31年5月1日", Format::Western, Disabled},
    // 和暦 at the era boundaries
    {"1989-01-07", Format::Japanese, "昭和64年1月7日"},
    {"1989-01-08", Format::Japanese, "平成元年1月8日"},
    {"2019-04-30", Format::Japanese, "平成31年4月30日"},
    {"2019-05-01", Format::Japanese, "令和元年5月1日"},
    {"２０００ー４ー１", Format::Japanese, "平成12年4月1日"},
    {"昭和64年1月7日", Format::Japanese, Disabled},
    {"1800-01-01", Format::Japanese, Disabled},
};
} // namespace

class CopyFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void convert_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QDate>("today");
        for (const Case& c : Cases)
            QTest::addRow("%s %d", c.text, int(c.format))
                << QString::fromUtf8(c.text) << c.format << QString::fromUtf8(c.expected)
                << c.today;
    }
    void convert() {
        QFETCH(QString, text);
        QFETCH(Format, format);
        QFETCH(QString, expected);
        QFETCH(QDate, today);
        const std::optional<QString> out = CopyFormats::Convert(format, text, today);
        QCOMPARE(out.value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(CopyFormatsTest)
#include "test_copyformats.moc"
