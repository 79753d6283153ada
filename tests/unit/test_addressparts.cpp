// An address split into the parts forms ask for: 都道府県, 市区町村 (as Japan
// Post names it), 町域・番地, 建物.
#include "Unit1/AddressParts.h"

#include <QSet>
#include <QtTest>

class AddressPartsTest : public QObject {
    Q_OBJECT

    static QString joined(const AddressParts::Parts& p) {
        return QStringList{p.prefecture, p.municipality, p.town, p.building}.join(u'|');
    }

private slots:
    void split_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parts");
        const struct {
            const char* address;
            const char* parts;
        } cases[] = {
            // the building: after a space that follows the 番地, or a name right after it
            {"東京都港区芝公園4-2-8 東京タワー", "東京都|港区|芝公園4-2-8|東京タワー"},
            {"東京都港区芝公園４－２－８　東京タワー", "東京都|港区|芝公園４－２－８|東京タワー"},
            {"東京都千代田区丸の内1-9-1グラントウキョウノースタワー40F",
             "東京都|千代田区|丸の内1-9-1|グラントウキョウノースタワー40F"},
            {"東京都港区東新橋１－５－２汐留シティセンター３階",
             "東京都|港区|東新橋１－５－２|汐留シティセンター３階"},
            {"大阪府大阪市北区梅田3丁目1番1号 大阪駅ビル",
             "大阪府|大阪市北区|梅田3丁目1番1号|大阪駅ビル"},
            {"北海道札幌市中央区北1条西2丁目1-1札幌ビル5F",
             "北海道|札幌市中央区|北1条西2丁目1-1|札幌ビル5F"},
            {"神奈川県横浜市西区みなとみらい2-2-1", "神奈川県|横浜市西区|みなとみらい2-2-1|"},
            {"東京都新宿区西新宿2丁目8番1号", "東京都|新宿区|西新宿2丁目8番1号|"},
            {"東京都千代田区千代田", "東京都|千代田区|千代田|"},
            // municipalities whose names hold 市, 町, 村 or 郡
            {"長野県北安曇郡白馬村北城1234", "長野県|北安曇郡白馬村|北城1234|"},
            {"奈良県大和郡山市北郡山町248-4", "奈良県|大和郡山市|北郡山町248-4|"},
            {"福島県郡山市朝日1-23-7", "福島県|郡山市|朝日1-23-7|"},
            {"三重県四日市市諏訪町1-5", "三重県|四日市市|諏訪町1-5|"},
            {"東京都町田市森野2-2-22", "東京都|町田市|森野2-2-22|"},
            {"東京都東村山市本町1-2-3", "東京都|東村山市|本町1-2-3|"},
            {"長野県大町市大町3887", "長野県|大町市|大町3887|"},
            {"北海道余市郡余市町朝日町4", "北海道|余市郡余市町|朝日町4|"},
            {"佐賀県杵島郡大町町大字福母1", "佐賀県|杵島郡大町町|大字福母1|"},
            // blanks between the parts
            {"宮城県 宮城郡利府町 飯土井1-13-32", "宮城県|宮城郡利府町|飯土井1-13-32|"},
            {"愛知県 名古屋市 中村区 上石川町3ー21ー15",
             "愛知県|名古屋市中村区|上石川町3ー21ー15|"},
            {"東京都　町田市　小山ヶ丘9ー5ー10", "東京都|町田市|小山ヶ丘9ー5ー10|"},
            // not an address: no parts
            {"港区芝公園4-2-8", "|||"},
            {"山田太郎", "|||"},
        };
        for (const auto& c : cases)
            QTest::newRow(c.address) << QString::fromUtf8(c.address) << QString::fromUtf8(c.parts);
    }
    void split() {
        QFETCH(QString, address);
        QFETCH(QString, parts);
        QCOMPARE(joined(AddressParts::Split(address)), parts);
    }

    // Places of Japan Post's table written as people write them: blanks of
    // either width between the parts, block numbers in digits or kanji
    // numerals, buildings with blanks in their names or starting with a
    // direction; town areas that start with 市, 町, 村 or 区. The municipality
    // comes from the table's names.
    void splitByTheTable_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parts");
        const struct {
            const char* address;
            const char* parts;
        } cases[] = {
            {"宮城県 宮城郡利府町 飯土井1-13-32", "宮城県|宮城郡利府町|飯土井1-13-32|"},
            {"愛知県 名古屋市中村区 上石川町3ー21ー15", "愛知県|名古屋市中村区|上石川町3ー21ー15|"},
            {"愛知県名古屋市　中村区上石川町3-21-15", "愛知県|名古屋市中村区|上石川町3-21-15|"},
            {"東京都　町田市　小山ヶ丘9ー5ー10", "東京都|町田市|小山ヶ丘9ー5ー10|"},
            {"長野県大町市大町517番地グランドメゾン桜 205",
             "長野県|大町市|大町517番地|グランドメゾン桜 205"},
            {"青森県黒石市市ノ町5-1 コーポ市ノ町 101", "青森県|黒石市|市ノ町5-1|コーポ市ノ町 101"},
            {"神奈川県鎌倉市小町三丁目　ライオンズマンション中央505",
             "神奈川県|鎌倉市|小町三丁目|ライオンズマンション中央505"},
            {"東京都渋谷区上原四丁目十二番十九号 山田ビル3F",
             "東京都|渋谷区|上原四丁目十二番十九号|山田ビル3F"},
            {"東京都新宿区西新宿2-12-35西新宿タワー12F",
             "東京都|新宿区|西新宿2-12-35|西新宿タワー12F"},
            {"東京都新宿区西新宿2-12-35　北棟", "東京都|新宿区|西新宿2-12-35|北棟"},
            {"東京都港区六本木6-10-1六本木ヒルズ森タワー",
             "東京都|港区|六本木6-10-1|六本木ヒルズ森タワー"},
            {"東京都千代田区一番町23-3 千代田ビル", "東京都|千代田区|一番町23-3|千代田ビル"},
            {"東京都港区芝公園4-2-8 3F", "東京都|港区|芝公園4-2-8|3F"},
            {"東京都渋谷区上原1丁目 2-3 山田ビル", "東京都|渋谷区|上原1丁目 2-3|山田ビル"},
            {"北海道札幌市中央区北1条西2丁目1-1札幌ビル5F",
             "北海道|札幌市中央区|北1条西2丁目1-1|札幌ビル5F"},
            {"千葉県市原市市場2830番地", "千葉県|市原市|市場2830番地|"},
            {"岩手県北上市村崎野17地割10番地", "岩手県|北上市|村崎野17地割10番地|"},
            {"岩手県宮古市区界2-2", "岩手県|宮古市|区界2-2|"},
            {"青森県八戸市町組町1-1", "青森県|八戸市|町組町1-1|"},
            {"長野県大町市大町3887", "長野県|大町市|大町3887|"},
            // without the prefecture: a municipality of any prefecture
            {"港区芝公園4-2-8", "|港区|芝公園4-2-8|"},
            {"市原市市場2830番地", "|市原市|市場2830番地|"},
            {"山田 太郎", "|||"},
        };
        for (const auto& c : cases)
            QTest::newRow(c.address) << QString::fromUtf8(c.address) << QString::fromUtf8(c.parts);
    }
    void splitByTheTable() {
        QFETCH(QString, address);
        QFETCH(QString, parts);
        static const PostalCodes::Directory names(
            QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat"));
        QVERIFY(names.Available());
        QCOMPARE(joined(AddressParts::Split(address, {}, &names)), parts);
    }

    void afterThePrefecture() {
        QCOMPARE(AddressParts::Split(u"東京都　町田市　小山ヶ丘9ー5ー10"_qs).afterPrefecture,
                 u"町田市　小山ヶ丘9ー5ー10"_qs);
        QCOMPARE(AddressParts::Split(u"東京都港区芝公園4-2-8 東京タワー"_qs).afterPrefecture,
                 u"港区芝公園4-2-8 東京タワー"_qs);
        const QList<PostalCodes::Place> minato{{u"東京都"_qs, u"港区"_qs, u"芝公園"_qs}};
        QCOMPARE(AddressParts::Split(u"港区芝公園4-2-8"_qs, minato).afterPrefecture, QString());
    }

    void knownNamesComeFirst() {
        // The postal code's place names the municipality the rules cannot tell.
        const QList<PostalCodes::Place> minato{{u"東京都"_qs, u"港区"_qs, u"芝公園"_qs}};
        QCOMPARE(joined(AddressParts::Split(u"港区芝公園4-2-8"_qs, minato)),
                 u"|港区|芝公園4-2-8|"_qs);
        QCOMPARE(joined(AddressParts::Split(u"東京都港区芝公園4-2-8"_qs, minato)),
                 u"東京都|港区|芝公園4-2-8|"_qs);
        // Another prefecture's place is not taken.
        const QList<PostalCodes::Place> fuchu{{u"広島県"_qs, u"府中市"_qs, {}}};
        QCOMPARE(joined(AddressParts::Split(u"東京都府中市宮西町2-24"_qs, fuchu)),
                 u"東京都|府中市|宮西町2-24|"_qs);
    }

    // Every municipality of Japan Post's table, followed by a town area, is
    // split at its end.
    void everyMunicipalityOfThePostalTable() {
        const PostalCodes::Directory codes(
            QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat"));
        QVERIFY(codes.Available());
        QSet<QString> seen;
        QStringList wrong;
        for (int code = 0; code <= 9999999; ++code) {
            for (const PostalCodes::Place& p : codes.Lookup(QString::asprintf("%07d", code))) {
                const QString name = p.prefecture + p.municipality;
                if (seen.contains(name)) continue;
                seen.insert(name);
                const AddressParts::Parts parts = AddressParts::Split(name + u"本町1-2-3"_qs);
                if (parts.prefecture != p.prefecture || parts.municipality != p.municipality ||
                    parts.town != u"本町1-2-3")
                    wrong << name;
            }
        }
        QVERIFY(seen.size() > 1800);
        QCOMPARE(wrong, QStringList());
    }
};

QTEST_GUILESS_MAIN(AddressPartsTest)
#include "test_addressparts.moc"
