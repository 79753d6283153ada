// Which side a save keeps when another program changed the settings file
// since Pirum read it: each list, the users' names and who is shown are
// taken from whoever changed them; what both changed goes by the answer.
#include "Unit1/DiskChange.h"

#include <QtTest>

namespace {
using Contents = DiskChange::Contents;
using List = std::vector<AnsiString>;
constexpr int EMail = 11;
constexpr int Phone = 6;

// One user, 本人, with the e-mail and phone lists given.
Contents one(const List& email, const List& phone = {}) {
    Contents c;
    c.names = {"\x96\x7b\x90\x6c"}; // 本人
    c.lists.resize(1);
    c.lists[0][EMail] = email;
    c.lists[0][Phone] = phone;
    return c;
}
} // namespace

Q_DECLARE_METATYPE(Contents)

class DiskChangeTest : public QObject {
    Q_OBJECT

private slots:
    void merge_data() {
        QTest::addColumn<Contents>("base");
        QTest::addColumn<Contents>("mine");
        QTest::addColumn<Contents>("file");
        QTest::addColumn<Contents>("keptMine"); // what a "keep mine" answer gives
        QTest::addColumn<Contents>("keptFile"); // what "keep the file's" gives
        QTest::addColumn<QStringList>("asked"); // what both changed
        const List a{"a@example.jp"}, b{"b@example.jp"};
        QTest::newRow("nobody changed anything")
            << one(a) << one(a) << one(a) << one(a) << one(a) << QStringList{};
        QTest::newRow("only the file added a value")
            << one({}) << one({}) << one(a) << one(a) << one(a) << QStringList{};
        QTest::newRow("only Pirum registered a value")
            << one({}) << one(b) << one({}) << one(b) << one(b) << QStringList{};
        QTest::newRow("each changed another list")
            << one({}, {}) << one({}, {"03-1234-5678"}) << one(a, {}) << one(a, {"03-1234-5678"})
            << one(a, {"03-1234-5678"}) << QStringList{};
        QTest::newRow("both made the same change")
            << one({}) << one(a) << one(a) << one(a) << one(a) << QStringList{};
        QTest::newRow("both changed the e-mail list")
            << one({}) << one(b) << one(a) << one(b) << one(a) << QStringList{"E-Mail"};
        QTest::newRow("the file emptied a list Pirum added to")
            << one(a) << one({"b@example.jp", "a@example.jp"}) << one({})
            << one({"b@example.jp", "a@example.jp"}) << one({}) << QStringList{"E-Mail"};
        QTest::newRow("the file emptied a list Pirum left")
            << one(a) << one(a, {"1"}) << one({}) << one({}, {"1"}) << one({}, {"1"})
            << QStringList{};

        // Users: the file added one while Pirum changed the first user's row.
        Contents two = one({});
        two.names.push_back("Hanako");
        two.lists.resize(2);
        two.lists[1][EMail] = b;
        Contents twoMine = two;
        twoMine.lists[0][EMail] = a;
        QTest::newRow("the file added a user")
            << one({}) << one(a) << two << twoMine << twoMine << QStringList{};
        // Both added a user, another one each: asked once, and the answer's
        // user comes whole; the first user's list, changed by Pirum alone,
        // stays Pirum's either way.
        Contents otherTwo = one(a);
        otherTwo.names.push_back("Jiro");
        otherTwo.lists.resize(2);
        otherTwo.lists[1][Phone] = {"090"};
        otherTwo.current = 1;
        Contents mixed = two; // the file's names and second list, Pirum's first list
        mixed.lists[0][EMail] = a;
        QTest::newRow("both added a user") << one({}) << otherTwo << two << otherTwo << mixed
                                           << QStringList{QStringLiteral("使う人")};
        // Both changed the second user's e-mail list, the file its phone
        // too: the question names whose list, and the phone is the file's.
        Contents twoOther = two;
        twoOther.lists[1][EMail] = a;
        Contents twoFile = two;
        twoFile.lists[1][EMail] = {"c@example.jp"};
        twoFile.lists[1][Phone] = {"090"};
        Contents twoMineKept = twoOther;
        twoMineKept.lists[1][Phone] = {"090"};
        QTest::newRow("both changed the second user's row")
            << two << twoOther << twoFile << twoMineKept << twoFile
            << QStringList{QStringLiteral("E-Mail（Hanako）")};
        // Pirum's switch to another user stays when the file's names change.
        Contents switched = two;
        switched.current = 1;
        Contents renamed = two;
        renamed.names[1] = "Hana";
        Contents both = renamed;
        both.current = 1;
        QTest::newRow("Pirum switched, the file renamed")
            << two << switched << renamed << both << both << QStringList{};
        // A user the file deleted takes its lists with it.
        QTest::newRow("the file deleted a user")
            << two << two << one({}) << one({}) << one({}) << QStringList{};
    }
    void merge() {
        QFETCH(Contents, base);
        QFETCH(Contents, mine);
        QFETCH(Contents, file);
        QFETCH(Contents, keptMine);
        QFETCH(Contents, keptFile);
        QFETCH(QStringList, asked);
        QCOMPARE(DiskChange::Conflicts(base, mine, file), asked);
        QVERIFY(DiskChange::Merged(base, mine, file, true) == keptMine);
        QVERIFY(DiskChange::Merged(base, mine, file, false) == keptFile);
    }
};

QTEST_GUILESS_MAIN(DiskChangeTest)
#include "test_diskchange.moc"
