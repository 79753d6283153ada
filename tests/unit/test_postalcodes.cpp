// The postal-code table as committed: codes to municipality and address, the
// forms of a code that are taken, and damaged table files.
#include "Postal/PostalCodes.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Table = QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat");

QStringList addresses(const QList<PostalCodes::Place>& places) {
    QStringList out;
    for (const PostalCodes::Place& p : places)
        out << p.Address();
    return out;
}
QStringList municipalities(const QList<PostalCodes::Place>& places) {
    QStringList out;
    for (const PostalCodes::Place& p : places)
        out << p.municipality;
    return out;
}
} // namespace

class PostalCodesTest : public QObject {
    Q_OBJECT
    const PostalCodes::Directory codes{Table};

private slots:
    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("municipality");
        QTest::addColumn<QStringList>("address");
        auto row = [](const char* name, const char* code, QStringList m, QStringList a) {
            QTest::newRow(name) << QString::fromUtf8(code) << m << a;
        };
        row("Tokyo, hyphen", "100-0001", {"千代田区"}, {"東京都千代田区千代田"});
        row("Hamamatsu after the 2024 wards, full width", "４３０－０９３３", {"浜松市中央区"},
            {"静岡県浜松市中央区鍛冶町"});
        row("Sapporo, no hyphen", "0600042", {"札幌市中央区"}, {"北海道札幌市中央区大通西"});
        row("whole municipality, no town area", "1000000", {"千代田区"}, {"東京都千代田区"});
        row("business code carries its street", "1008111", {"千代田区"},
            {"東京都千代田区千代田１－１"});
        row("two town areas", "011-0951", {"秋田市", "秋田市"},
            {"秋田県秋田市土崎港相染町", "秋田県秋田市土崎港古川町"});
        row("two municipalities", "0040000", {"札幌市厚別区", "札幌市清田区"},
            {"北海道札幌市厚別区", "北海道札幌市清田区"});
        row("unknown code", "1234567", {}, {});
        row("lowest and highest", "0000000", {}, {});
        row("beyond the table", "9999999", {}, {});
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(QStringList, municipality);
        QFETCH(QStringList, address);
        const QList<PostalCodes::Place> places = codes.Lookup(code);
        QCOMPARE(municipalities(places), municipality);
        QCOMPARE(addresses(places), address);
        QVERIFY(codes.Available());
    }

    void normalize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        auto row = [](const char* text, const char* digits) {
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(digits);
        };
        row("1000001", "1000001");
        row("100-0001", "1000001");
        row("１００－０００１", "1000001"); // full-width hyphen-minus U+FF0D
        row("１００ー０００１", "1000001"); // prolonged sound mark, as input methods type "-"
        row("100‐0001", "1000001");         // hyphen U+2010
        row("100−0001", "1000001");         // minus sign U+2212
        row("100–0001", "1000001");         // en dash U+2013
        row("〒100-0001", "1000001");
        row(" 100-0001　", "1000001");
        row("", "");
        row("100-000", "");
        row("10-00001", "");
        row("1000-001", "");
        row("100--0001", "");
        row("10000011", "");
        row("100_0001", "");
        row("abcdefg", "");
        row("١٠٠٠٠٠١", ""); // other scripts' digits are not postal codes
    }
    void normalize() {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(PostalCodes::Normalize(text), digits);
    }

    void dataDateIsInTheHeader() {
        const QString date = codes.DataDate();
        QVERIFY2(QDate::fromString(date, Qt::ISODate).isValid(), qPrintable(date));
        QVERIFY(QDate::fromString(date, Qt::ISODate) >= QDate(2024, 1, 1));
    }

    // A damaged or missing table gives no places and says it is missing.
    void damagedTable_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = readFile(Table);
        QByteArray sizes = good.left(18) + qCompress(QByteArray(12, '\xff') + QByteArray(64, 0));
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("other magic") << "PZIPDAT9" + good.mid(8);
        QTest::newRow("header only") << good.left(18);
        QTest::newRow("cut short") << good.left(good.size() / 2);
        QTest::newRow("counts beyond the block") << sizes;
    }
    void damagedTable() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("postal-codes.dat"));
        if (!bytes.isNull()) writeFile(path, bytes);
        const PostalCodes::Directory damaged(path);
        QVERIFY(damaged.Lookup(QStringLiteral("1000001")).isEmpty());
        QVERIFY(!damaged.Available());
    }
};

QTEST_GUILESS_MAIN(PostalCodesTest)
#include "test_postalcodes.moc"
