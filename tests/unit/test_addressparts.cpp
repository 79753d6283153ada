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
