// The rows' rules on a history of their own, without a window: what a
// register keeps, what a pick and a delete do, and who hears of a change.
#include "Base/Exception.h"
#include "Unit1/EntryData.h"
#include "Unit1/RowRules.h"

#include <QtTest>

namespace {
QStringList listOf(const TStrings& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QString::fromLatin1(list.Get(i).toHex());
    return out;
}
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}
} // namespace

class RowRulesTest : public QObject {
    Q_OBJECT

private slots:
    // What a register takes from the typed text (bytes of the Windows-932
    // table), or nothing, or the reason it refuses.
    void registrable_data() {
        QTest::addColumn<QStringList>("history"); // Windows-932 bytes, in hex
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unicodeFile");
        QTest::addColumn<QString>("kept");    // in hex; empty for nothing
        QTest::addColumn<QString>("refused"); // a part of the reason
        QTest::newRow("kanji") << QStringList{} << QStringLiteral("見本") << false << "8ca9967b"
                               << "";
        QTest::newRow("nothing typed") << QStringList{} << QString() << false << ""
                                       << "";
        QTest::newRow("there already, in other letter case")
            << QStringList{hex("ABC")} << QStringLiteral("abc") << false << ""
            << "";
        QTest::newRow("the wave dash is kept as the full-width tilde")
            << QStringList{} << QStringLiteral("〜") << false << "8160"
            << "";
        QTest::newRow("the full-width tilde is the wave dash there already")
            << QStringList{"8160"} << QStringLiteral("～") << false << ""
            << "";
        QTest::newRow("an escape") << QStringList{} << QStringLiteral("a\x1b") << false << ""
                                   << "U+001B";
        QTest::newRow("a tab is fine")
            << QStringList{} << QStringLiteral("a\tb") << false << "610962"
            << "";
        QTest::newRow("no Windows-932 form")
            << QStringList{} << QString::fromUcs4(U"𠮷") << false << ""
            << "U+20BB7";
        QTest::newRow("a control character in a Unicode file too")
            << QStringList{} << QStringLiteral("\u0085") << true << ""
            << "U+0085";
    }
    void registrable() {
        QFETCH(QStringList, history);
        QFETCH(QString, typed);
        QFETCH(bool, unicodeFile);
        QFETCH(QString, kept);
        QFETCH(QString, refused);
        TStringList list;
        for (const QString& h : history)
            list.Add(QByteArray::fromHex(h.toLatin1()));
        try {
            const std::optional<AnsiString> got = RowRules::Registrable(list, typed, unicodeFile);
            QVERIFY2(refused.isEmpty(), "not refused");
            QCOMPARE(got ? hex(*got) : QString(), kept);
        } catch (const Exception& e) {
            QVERIFY2(!refused.isEmpty(), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(refused), qPrintable(e.Message()));
        }
    }

    // The test for a value there already is the list's own: one that keeps
    // an index answers it, and no item is read (a key press costs the same
    // whatever the history's length).
    void registrableAsksTheListsIndex() {
        class Indexed : public TStringList {
        public:
            using TStringList::TStringList;
            AnsiString Get(int index) const override {
                ++reads;
                return TStringList::Get(index);
            }
            bool Contains(const AnsiString& text) const override {
                return caseKey(text) == caseKey("ABC");
            }
            mutable int reads = 0;
        };
        Indexed list{"x", "y", "ABC"};
        QVERIFY(!RowRules::Registrable(list, QStringLiteral("abc"), false));
        QVERIFY(RowRules::Registrable(list, QStringLiteral("new"), false));
        QCOMPARE(list.reads, 0);
    }

    // A character Windows-932 lacks is carried in a Unicode file, not refused.
    void aUnicodeFileTakesWhatWindows932Lacks() {
        TStringList list;
        const auto got = RowRules::Registrable(list, QString::fromUcs4(U"𠮷"), true);
        QVERIFY(got);
        QVERIFY(!got->isEmpty());
        QVERIFY(!got->contains('?'));
    }

    // The newest value is the current one; a history holds at most 100 000.
    void registerPutsTheValueFirstUntilTheHistoryIsFull() {
        TStringList list{"old"};
        RowRules::Register(list, "new");
        QCOMPARE(listOf(list), (QStringList{hex("new"), hex("old")}));

        std::vector<AnsiString> many(99999, AnsiString("x"));
        list.Assign(std::move(many));
        RowRules::Register(list, "last");
        QCOMPARE(list.Count(), 100000);
        QCOMPARE(list.Get(0), AnsiString("last"));
        QVERIFY_THROWS_EXCEPTION(Exception, RowRules::Register(list, "one more"));
        QCOMPARE(list.Count(), 100000);
    }

    void pickAndDelete_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("after"); // the list's texts, joined
        QTest::addColumn<bool>("moved");
        QTest::newRow("an older one picked") << "pick" << 2 << "cab" << true;
        QTest::newRow("the current one picked") << "pick" << 0 << "abc" << false;
        QTest::newRow("none picked") << "pick" << -1 << "abc" << false;
        QTest::newRow("one deleted") << "delete" << 1 << "ac" << true;
        QTest::newRow("none deleted") << "delete" << -1 << "abc" << false;
    }
    void pickAndDelete() {
        QFETCH(QString, op);
        QFETCH(int, index);
        QFETCH(QString, after);
        QFETCH(bool, moved);
        TStringList list{"a", "b", "c"};
        if (op == u"pick") QCOMPARE(RowRules::Pick(list, index), moved);
        if (op == u"delete") RowRules::Delete(list, index);
        QString got;
        for (int i = 0; i < list.Count(); ++i)
            got += QString::fromLatin1(list.Get(i));
        QCOMPARE(got, after);
    }

    // Every listener hears of each change, in the order they came.
    void everyListenerHearsOfAChange() {
        EntryData data;
        QStringList heard;
        data.OnChanged.Add([&](int row) { heard << QStringLiteral("first %1").arg(row); });
        data.OnChanged.Add([&](int row) { heard << QStringLiteral("second %1").arg(row); });
        data.OnUsersChanged.Add([&] { heard << QStringLiteral("users, first"); });
        data.OnUsersChanged.Add([&] { heard << QStringLiteral("users, second"); });
        data.Changed(4);
        QCOMPARE(heard, (QStringList{"first 4", "second 4"}));
        heard.clear();
        data.AddUser("Hanako", false);
        QVERIFY(heard.contains(QStringLiteral("users, first")));
        QVERIFY(heard.contains(QStringLiteral("users, second")));
        QVERIFY(heard.indexOf(QStringLiteral("users, first")) <
                heard.indexOf(QStringLiteral("users, second")));
    }
};

QTEST_GUILESS_MAIN(RowRulesTest)
#include "test_rowrules.moc"
