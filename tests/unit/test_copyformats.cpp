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
    // ー is a dash between digits only; after kana it is the long-vowel mark
    {"センター２Ｆ", Format::Halfwidth, "センター2F"},
    {"東新橋タワー３階", Format::Halfwidth, "東新橋タワー3階"},
    {"ｾﾝﾀｰ２Ｆ", Format::Halfwidth, "ｾﾝﾀｰ2F"},
    {"番地２ー３", Format::Halfwidth, "番地2-3"},
    {"２ｰ３", Format::Halfwidth, "2-3"},
    {"０３－１２３４", Format::Halfwidth, "03-1234"},
    {"ヤマダ ﾀﾛｳ", Format::Halfwidth, Disabled},
    {"abc-1", Format::Halfwidth, Disabled},
    // only into what Windows-932 holds: ¯ ¦ ₩ it has not
    {"￣￤￦", Format::Halfwidth, Disabled},
    {"￥100 ￠￡￢", Format::Halfwidth, "¥100 ¢£¬"},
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
    // the long-vowel mark stays what it is
    {"ラーメン", Format::Hiragana, "らーめん"},
    {"イチロー", Format::Hiragana, "いちろー"},
    {"ﾗｰﾒﾝ", Format::Hiragana, "らーめん"},
    {"らーめん", Format::Hiragana, Disabled},
    {"山田", Format::Hiragana, Disabled},
    // sound marks typed as spacing marks join the kana before them; a lone
    // half-width mark is the spacing mark
    {"か゛っこう", Format::Katakana, "ガッコウ"},
    {"か゛っこう", Format::HalfwidthKana, "ｶﾞｯｺｳ"},
    {"ハ゜ン", Format::Hiragana, "ぱん"},
    {"ｶ゛ｯｺｳ", Format::Fullwidth, "ガッコウ"},
    {"濁点ﾞ", Format::Fullwidth, "濁点゛"},
    {"゛と゜", Format::HalfwidthKana, "ﾞﾄﾟ"},
    // 半角カナ: kana without a half-width form as the banks' transfer format
    // writes them
    {"ヰヱヮヵヶ", Format::HalfwidthKana, "ｲｴﾜｶｹ"},
    {"ゐゑゎ", Format::HalfwidthKana, "ｲｴﾜ"},
    // 半角カナ: voiced marks apart
    {"やまだ ガッコウ", Format::HalfwidthKana, "ﾔﾏﾀﾞ ｶﾞｯｺｳ"},
    {"パーティー、「ポン」", Format::HalfwidthKana, "ﾊﾟｰﾃｨｰ､｢ﾎﾟﾝ｣"},
    {"ﾔﾏﾀﾞ", Format::HalfwidthKana, Disabled},
    // 半角カナ: whatever has a half-width form takes it, the ideographic space too
    {"ヤマダ　タロウ", Format::HalfwidthKana, "ﾔﾏﾀﾞ ﾀﾛｳ"},
    {"センター２Ｆ", Format::HalfwidthKana, "ｾﾝﾀｰ2F"},
    {"ラーメン（大）＃１", Format::HalfwidthKana, "ﾗｰﾒﾝ(大)#1"},
    {"０３ー１２３４ー５６７８", Format::HalfwidthKana, "03-1234-5678"},
    // 区切りなし
    {"100-0001", Format::NoSeparators, "1000001"},
    {"０３ー１２３４ー５６７８", Format::NoSeparators, "０３１２３４５６７８"},
    {"山田　太郎", Format::NoSeparators, "山田太郎"},
    {"ラーメン", Format::NoSeparators, Disabled},
    {"E-Mail", Format::NoSeparators, Disabled},
    // 半角で区切りなし
    {"０３ー１２３４ー５６７８", Format::HalfwidthNoSeparators, "0312345678"},
    {"〒１００－０００１", Format::HalfwidthNoSeparators, "〒1000001"},
    {"03-1234-5678", Format::HalfwidthNoSeparators, "0312345678"},
    {"ＡＢＣ　ＤＥＦ", Format::HalfwidthNoSeparators, "ABCDEF"},
    {"センター２Ｆ", Format::HalfwidthNoSeparators, "センター2F"},
    {"1000001", Format::HalfwidthNoSeparators, Disabled},
    // 標準文字: Unicode's compatibility decompositions, JIS X 0208 kanji for
    // the IBM extension variants, the Windows-932 forms of the signs
    {"①②⑳", Format::Standard, "1220"},
    {"㈱山田商事", Format::Standard, "(株)山田商事"},
    {"㍻2年", Format::Standard, "平成2年"},
    {"㋿元年", Format::Standard, "令和元年"},
    {"Ⅲ丁目", Format::Standard, "III丁目"},
    {"№1 ℡", Format::Standard, "No1 TEL"},
    {"５㌔", Format::Standard, "５キロ"},
    {"髙橋 山﨑 德川 \uFA10本 栁田 濵口", Format::Standard, "高橋 山崎 徳川 塚本 柳田 濱口"},
    {"10時〜12時", Format::Standard, "10時～12時"},
    {"ＡＢＣ ｱｲｳ 髪", Format::Standard, Disabled},
    // kept where the compatibility form is not in Windows-932
    {"\uFA15\uFA20", Format::Standard, Disabled},
    {"\uFA15\uFA11", Format::Standard, "\uFA15崎"},
    // IBM extension kanji with the JIS X 0208 variant the Unicode Han
    // database names (kZVariant: 郞 鄕 黑 緖; kSemanticVariant: 昻 敎 閒);
    // none for 鵰, whose semantic variant 彫 is another character
    {"郞 鄕 黑 緖 昻 敎 閒", Format::Standard, "郎 郷 黒 緒 昂 教 間"},
    {"鵰", Format::Standard, Disabled},
    // the IBM extension quotes, which only Windows-932 has
    {"＂Ａ＇", Format::Standard, "\"Ａ'"},
    // parts
    {"100-0001", Format::Part1, "100"},
    {"100-0001", Format::Part2, "0001"},
    {"100-0001", Format::Part3, Disabled},
    {"03-1234-5678", Format::Part3, "5678"},
    {"山田 太郎", Format::Part2, "太郎"},
    {"  山田　　太郎 ", Format::Part1, "山田"},
    {"山田太郎", Format::Part1, Disabled},
    // a postal code of seven digits: 3 + 4
    {"1600023", Format::Part1, "160"},
    {"1600023", Format::Part2, "0023"},
    {"１６０００２３", Format::Part2, "００２３"},
    {"1600023", Format::Part3, Disabled},
    {"16000231", Format::Part1, Disabled},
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
    {"0223221234", Format::Part1, "0223"},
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
    {"19900401", Format::Western, "1990年4月1日"},
    {"H.12.4.1", Format::Western, "2000年4月1日"},
    {"h. 2. 4. 1", Format::Western, "1990年4月1日"},
    {"19900231", Format::Western, Disabled},
    // era squares and kanji numerals
    {"㍻12年4月1日", Format::Western, "2000年4月1日"},
    {"㍼64年1月7日", Format::Western, "1989年1月7日"},
    {"㋿2年1月1日", Format::Western, "2020年1月1日"},
    {"平成十二年四月一日", Format::Western, "2000年4月1日"},
    {"昭和六十四年一月七日", Format::DateSlash, "1989/01/07"},
    {"二〇〇〇年四月一日", Format::DateDigits, "20000401"},
    {"平成二年十二月三十一日", Format::DateDigits, "19901231"},
    // the first date in the text
    {"2001年1月1日と平成12年4月1日", Format::DateDigits, "20010101"},
    {"平成12年4月1日と2001年1月1日", Format::DateDigits, "20000401"},
    {"19900401, 2000-04-01", Format::Year, "1990"},
    // the date in the forms of three-field and eight-digit date inputs
    {"平成2年4月1日", Format::DateDigits, "19900401"},
    {"平成元年1月8日", Format::DateDigits, "19890108"},
    {"昭和64年1月7日", Format::DateSlash, "1989/01/07"},
    {"令和元年5月1日", Format::DateSlash, "2019/05/01"},
    {"H31.4.30", Format::DateSlash, "2019/04/30"},
    {"1990-4-1", Format::DateSlash, "1990/04/01"},
    {"19900401", Format::DateSlash, "1990/04/01"},
    {"19900401", Format::DateDigits, Disabled},
    {"1990/04/01", Format::DateSlash, Disabled},
    {"平成2年4月1日", Format::Year, "1990"},
    {"平成2年4月1日", Format::Month, "4"},
    {"平成2年12月31日", Format::Day, "31"},
    {"19900401", Format::Month, "4"},
    {"平成2年", Format::Year, Disabled},
    // 和暦 at the era boundaries
    {"1989-01-07", Format::Japanese, "昭和64年1月7日"},
    {"1989-01-08", Format::Japanese, "平成元年1月8日"},
    {"2019-04-30", Format::Japanese, "平成31年4月30日"},
    {"2019-05-01", Format::Japanese, "令和元年5月1日"},
    {"２０００ー４ー１", Format::Japanese, "平成12年4月1日"},
    {"昭和64年1月7日", Format::Japanese, Disabled},
    {"1800-01-01", Format::Japanese, Disabled},
};
// Japanese phone numbers in their writings, split as the national numbering
// plan groups them (area code, local exchange, subscriber number).
const struct {
    const char* text;
    const char* parts;
} PhoneCases[] = {
    // area codes of two to five digits
    {"0312345678", "03|1234|5678"},   // 東京
    {"0612345678", "06|1234|5678"},   // 大阪
    {"0451234567", "045|123|4567"},   // 横浜
    {"0112345678", "011|234|5678"},   // 札幌
    {"0985123456", "0985|12|3456"},   // 宮崎
    {"0798123456", "0798|12|3456"},   // 西宮
    {"0952123456", "0952|12|3456"},   // 佐賀
    {"0422511234", "0422|51|1234"},   // 武蔵野・三鷹
    {"0223221234", "0223|22|1234"},   // 岩沼
    {"0223721234", "022|372|1234"},   // 仙台 (泉区), not 岩沼
    {"08001234567", "0800|123|4567"}, // toll-free
    {"0126712345", "01267|1|2345"},   // 岩見沢
    {"0499212345", "04992|1|2345"},   // 伊豆大島
    {"09012345678", "090|1234|5678"}, // mobile
    {"08012345678", "080|1234|5678"}, // mobile
    {"05012345678", "050|1234|5678"}, // IP telephony
    {"0120123456", "0120|123|456"},   // toll-free
    {"0570123456", "0570|123|456"},   // navigation dial
    {"06077280313", "060|7728|0313"}, // mobile, the block assigned in 2025
    {"+81 60 7728 0313", "060|7728|0313"},
    {"０６０７７２８０３１３", "０６０|７７２８|０３１３"},
    // area codes the plan merged or split (as libphonenumber's later data
    // groups them), and their neighbours that stayed
    {"0539001234", "053|900|1234"},
    {"0539881234", "053|988|1234"},
    {"0539641234", "053|964|1234"},
    {"0539601234", "0539|60|1234"},
    {"0539741234", "0539|74|1234"},
    {"0836051234", "083|605|1234"},
    {"0863641234", "086|364|1234"},
    {"0863661234", "0863|66|1234"},
    {"0867201234", "0867|20|1234"},
    {"0867221234", "086|722|1234"},
    {"0867371234", "086|737|1234"},
    // other writings
    {"03(1234)5678", "03|1234|5678"},
    {"(03)1234-5678", "03|1234|5678"},
    {"+81 3-1234-5678", "03|1234|5678"},
    {"+81-985-12-3456", "0985|12|3456"},
    {"TEL:03-1234-5678", "03|1234|5678"},
    {"Tel. 0985-12-3456", "0985|12|3456"},
    {"０９８５１２３４５６", "０９８５|１２|３４５６"},
    {"０３（１２３４）５６７８", "０３|１２３４|５６７８"},
    // no phone number: split at the separators as written
    {"100-0001", "100|0001"},
    {"1234567890", "1234567890"},
    {"山田 太郎", "山田|太郎"},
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

    void phoneParts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts");
        for (const auto& c : PhoneCases)
            QTest::newRow(c.text) << QString::fromUtf8(c.text) << QString::fromUtf8(c.parts);
    }
    void phoneParts() {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        QCOMPARE(CopyFormats::Parts(text).join(u'|'), parts);
    }
};

QTEST_GUILESS_MAIN(CopyFormatsTest)
#include "test_copyformats.moc"
