// A row of the person shown, without a window: what a register, a pick and a
// delete do to its list and its text, what is refused, and who hears of it.
#include "Base/Exception.h"
#include "Unit1/EntryData.h"
#include "Unit1/RowModel.h"

#include <QtTest>
#include <algorithm>
#include <functional>

namespace {
// Decodes the stored Windows-932 bytes entry by entry, front first, so that expectations can be
// written as plain text and compared in order.
QStringList listOf(const RowModel& row) {
    QStringList out;
    for (int i = 0; i < row.Count(); ++i)
        out << Cp932::decode(row.Get(i));
    return out;
}
// Replaces the whole list at once without going through Register, so the limits, the duplicate
// test and the row's text play no part. Each item is dereferenced straight from encode, so items
// must be ones that Windows-932 can hold.
void setList(RowModel& row, const QStringList& items) {
    std::vector<AnsiString> bytes;
    for (const QString& s : items)
        bytes.push_back(*Cp932::encode(s));
    row.Items().Assign(std::move(bytes));
}
// Turns a change into a short label for the listener test. An index is given for an insert or a
// remove; the other two kinds concern the list as a whole and carry none.
QString changeName(const ListChange& change) {
    switch (change.kind) {
    case ListChange::Insert:
        return QStringLiteral("insert %1").arg(change.index);
    case ListChange::Remove:
        return QStringLiteral("remove %1").arg(change.index);
    case ListChange::Assign:
        return QStringLiteral("assign");
    case ListChange::Show:
        return QStringLiteral("show");
    }
    // Reached if the kind is none of the four above. With no default label in the switch, a
    // compiler can warn when a new kind is added and not handled.
    return {};
}
} // namespace

// Qt Test runs each slot once for every row of its _data partner, and each run builds a fresh
// model, so no row depends on what an earlier one left behind.
class RowModelTest : public QObject {
    Q_OBJECT

private slots:
    // The user's operations on a row, one after the other: "type X" puts X
    // in the box, "register" keeps it, "pick N" and "delete N" act on entry
    // N (-1: none picked). Each step's list and text after it are written
    // out by hand from what a user sees.
    void operations_data() {
        // "before" fills the list and leaves the box alone; "text" is what the box holds after the
        // last step, which may differ from the front entry.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("a new value goes first")
            << QStringList{"A", "B"} << QStringList{"type C", "register"}
            << QStringList{"C", "A", "B"} << "C";
        QTest::newRow("the first of an empty history")
            << QStringList{} << QStringList{"type 見本太郎", "register"} << QStringList{"見本太郎"}
            << "見本太郎";
        // The blank after "type" has to stay: the step is recognised by it, and what follows it,
        // here nothing, becomes the text.
        QTest::newRow("nothing typed, nothing kept")
            << QStringList{"A"} << QStringList{"type ", "register"} << QStringList{"A"} << "";
        // The entry keeps its own spelling and place, while the box keeps what was typed.
        QTest::newRow("there already in other letter case")
            << QStringList{"ABC"} << QStringList{"type abc", "register"} << QStringList{"ABC"}
            << "abc";
        QTest::newRow("full-width letters in other case are the same")
            << QStringList{"ＡＢＣ"} << QStringList{"type ａｂｃ", "register"}
            << QStringList{"ＡＢＣ"} << "ａｂｃ";
        QTest::newRow("another width is another value")
            << QStringList{"abc"} << QStringList{"type ａｂｃ", "register"}
            << QStringList{"ａｂｃ", "abc"} << "ａｂｃ";
        // Three blanks follow "type": the first ends the word, the other two are the value.
        QTest::newRow("blanks are a value")
            << QStringList{} << QStringList{"type   ", "register"} << QStringList{"  "} << "  ";
        // The typed U+301C becomes U+FF5E both in the list and in the box, so a successful
        // register also rewrites the text to its stored form.
        QTest::newRow("the wave dash is kept, and shown, as the full-width tilde")
            << QStringList{} << QStringList{"type 1〜3", "register"} << QStringList{"1～3"}
            << "1～3";
        QTest::newRow("the yen sign is kept as a backslash")
            << QStringList{} << QStringList{"type ¥500", "register"} << QStringList{"\\500"}
            << "\\500";
        QTest::newRow("the minus sign is kept as the full-width hyphen-minus")
            << QStringList{} << QStringList{"type 03−1234", "register"} << QStringList{"03－1234"}
            << "03－1234";
        QTest::newRow("the double vertical line is kept as the parallel sign")
            << QStringList{} << QStringList{"type a‖b", "register"} << QStringList{"a∥b"} << "a∥b";
        QTest::newRow("what Windows-932 has is kept as typed")
            << QStringList{} << QStringList{"type 見本～－", "register"} << QStringList{"見本～－"}
            << "見本～－";
        // The second register finds "b" at the front and adds nothing.
        QTest::newRow("registered twice is there once")
            << QStringList{"A"} << QStringList{"type b", "register", "register"}
            << QStringList{"b", "A"} << "b";
        // "delete 1" takes B, so "b" is no longer a duplicate in other case and goes in at the
        // front with its new spelling.
        QTest::newRow("a value deleted can come back")
            << QStringList{"A", "B"} << QStringList{"delete 1", "type b", "register"}
            << QStringList{"b", "A"} << "b";
        // D leaves index 3 and goes in at index 0; the three before it each move down one and keep
        // their order.
        QTest::newRow("an older one picked comes to the front")
            << QStringList{"A", "B", "C", "D"} << QStringList{"pick 3"}
            << QStringList{"D", "A", "B", "C"} << "D";
        // The list stays, but the typed "x" is still replaced by the picked "A".
        QTest::newRow("the current one picked moves nothing")
            << QStringList{"A", "B"} << QStringList{"type x", "pick 0"} << QStringList{"A", "B"}
            << "A";
        // Unlike a pick of entry 0, -1 leaves the typed text standing.
        QTest::newRow("none picked changes nothing")
            << QStringList{"A", "B"} << QStringList{"type x", "pick -1"} << QStringList{"A", "B"}
            << "x";
        // The first pick gives B, A, C; index 1 is then A, so the second restores A, B, C.
        QTest::newRow("two picks swap the first two back")
            << QStringList{"A", "B", "C"} << QStringList{"pick 1", "pick 1"}
            << QStringList{"A", "B", "C"} << "A";
        // Indexes refer to the list as it stands at that step: after the pick it is B, A, so
        // "delete 0" takes B, not A.
        QTest::newRow("a delete takes the picked value and empties the box")
            << QStringList{"A", "B"} << QStringList{"pick 1", "delete 0"} << QStringList{"A"} << "";
        QTest::newRow("a delete with none picked only empties the box")
            << QStringList{"A", "B"} << QStringList{"type A", "delete -1"} << QStringList{"A", "B"}
            << "";
        // If the index still held ABC after the delete, "abc" would be refused and the list would
        // end as just "x".
        QTest::newRow("the letter-case test sees a value deleted")
            << QStringList{"ABC", "x"} << QStringList{"delete 0", "type abc", "register"}
            << QStringList{"abc", "x"} << "abc";
        // The pick takes ABC out and puts it back in front. Were it lost from the index on the
        // way, "abc" would be added as a third entry.
        QTest::newRow("the letter-case test sees a value picked")
            << QStringList{"x", "ABC"} << QStringList{"pick 1", "type abc", "register"}
            << QStringList{"ABC", "x"} << "abc";
    }
    void operations() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, after);
        QFETCH(QString, text);
        RowModel row;
        setList(row, before);
        // The letter-case index is built before the steps, so that each
        // step has to keep it up to date.
        QCOMPARE(row.Contains("no such value"), false);
        for (const QString& step : steps) {
            // Everything after the first blank, further blanks included; empty for "register",
            // which has none. A step matching no branch below does nothing, so a misspelt one
            // shows up as a wrong result.
            const QString arg = step.section(u' ', 1);
            if (step.startsWith(u"type "))
                row.SetText(arg);
            else if (step == u"register")
                row.Register(false);
            else if (step.startsWith(u"pick "))
                row.Pick(arg.toInt());
            else if (step.startsWith(u"delete "))
                row.Delete(arg.toInt());
        }
        QCOMPARE(listOf(row), after);
        QCOMPARE(row.Text(), text);
        for (const QString& value : after) {
            QVERIFY2(row.Contains(*Cp932::encode(value)), qPrintable(value));
            // The expected index is the value's first place in the list; no row of the table ends
            // with the same value twice, so that is its one place.
            QCOMPARE(row.IndexOf(*Cp932::encode(value)), int(after.indexOf(value)));
        }
        // What went is gone from the test too.
        for (const QString& value : before)
            if (!after.contains(value, Qt::CaseInsensitive)) {
                // The filter above ignores case because the test in the model does: where B was
                // deleted and "b" registered, asking for B still rightly finds an entry.
                QVERIFY2(!row.Contains(*Cp932::encode(value)), qPrintable(value));
                QCOMPARE(row.IndexOf(*Cp932::encode(value)), -1);
            }
    }

    // What is told to whoever registers: whether anything was kept.
    void registerSaysWhetherItKeptTheText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("new") << "new" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("there in capitals") << "old" << false;
    }
    // These outcomes come back as a return value. An empty text or a duplicate is not an error,
    // unlike the texts in refusals, which throw.
    void registerSaysWhetherItKeptTheText() {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        RowModel row;
        setList(row, {"OLD"});
        row.SetText(typed);
        QCOMPARE(row.Register(false), kept);
    }

    // A text that cannot be stored is refused, saying why; the list and the
    // text stay as they were.
    void refusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unicodeFile");
        QTest::addColumn<QString>("said");
        // The first character can be stored, so the message has to name the one that cannot. The
        // U+2068 and U+2069 around it isolate its writing direction from the rest of the sentence.
        QTest::newRow("outside the BMP")
            << QStringLiteral("吉") + QString::fromUcs4(U"\U00020BB7") << false
            << QString::fromUcs4(U"「\u2068\U00020BB7\u2069」(U+20BB7) は保存できない文字です");
        QTest::newRow("accented letter")
            << QStringLiteral("cafée") << false
            << QStringLiteral("「\u2068é\u2069」(U+00E9) は保存できない文字です");
        // The message gives the whole code point, U+1F600, not the two UTF-16 surrogates that hold
        // it in a QString.
        QTest::newRow("emoji")
            << QString::fromUcs4(U"ok\U0001F600") << false
            << QString::fromUcs4(U"「\u2068\U0001F600\u2069」(U+1F600) は保存できない文字です");
        // The length of 5 is needed: without it fromUtf16 stops at the NUL and the text would be a
        // harmless "ab".
        QTest::newRow("NUL") << QString::fromUtf16(u"ab\0cd", 5) << false
                             << QStringLiteral("制御文字 (U+0000) は登録できません");
        QTest::newRow("start of heading") << QString::fromUtf16(u"a\u0001") << false
                                          << QStringLiteral("制御文字 (U+0001) は登録できません");
        QTest::newRow("escape") << QString::fromUtf16(u"\u001b[31m") << false
                                << QStringLiteral("制御文字 (U+001B) は登録できません");
        QTest::newRow("delete") << QString::fromUtf16(u"ab\u007f") << false
                                << QStringLiteral("制御文字 (U+007F) は登録できません");
        QTest::newRow("next line (C1)") << QString::fromUtf16(u"a\u0085b") << false
                                        << QStringLiteral("制御文字 (U+0085) は登録できません");
        QTest::newRow("last of C1") << QString::fromUtf16(u"\u009fx") << false
                                    << QStringLiteral("制御文字 (U+009F) は登録できません");
        // Saving as Unicode widens which characters can be stored but does not let control
        // characters in.
        QTest::newRow("NUL in a Unicode file")
            << QString::fromUtf16(u"ab\0cd", 5) << true
            << QStringLiteral("制御文字 (U+0000) は登録できません");
    }
    void refusals() {
        QFETCH(QString, typed);
        QFETCH(bool, unicodeFile);
        QFETCH(QString, said);
        RowModel row;
        setList(row, {"A"});
        row.SetText(typed);
        QString message;
        // If nothing is thrown, message stays empty and the comparison with the expected wording
        // fails, so a text wrongly accepted is caught too.
        try {
            row.Register(unicodeFile);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message, said);
        QCOMPARE(listOf(row), QStringList{"A"});
        // The text must be exactly as typed, so that the user can correct it; rewriting to the
        // stored form belongs to a register that succeeds.
        QCOMPARE(row.Text(), typed);
    }

    // What Windows-932 lacks is kept in a file saved as Unicode, and a tab
    // is no control character anywhere.
    void keptWhereTheFileCanHoldIt_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unicodeFile");
        QTest::newRow("a tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("outside the BMP, Unicode file")
            << QString::fromUcs4(U"\U00020BB7田") << true;
    }
    void keptWhereTheFileCanHoldIt() {
        QFETCH(QString, typed);
        QFETCH(bool, unicodeFile);
        RowModel row;
        row.SetText(typed);
        QVERIFY(row.Register(unicodeFile));
        QCOMPARE(row.Count(), 1);
        // The round trip must give back the typed text even for a character outside Windows-932,
        // so the stored bytes have to carry it in some form that decode understands.
        QCOMPARE(Cp932::decode(row.Get(0)), typed);
        QCOMPARE(row.Text(), typed);
    }

    // A history holds at most 100 000 values: the next is refused, saying
    // so, and nothing moves.
    void aFullHistoryTakesNoMore() {
        RowModel row;
        std::vector<AnsiString> many;
        // Fills the list to one below the limit, v0 to v99998. The first register then reaches
        // 100000 and must succeed; the second must be refused.
        for (int i = 0; i < 99999; ++i)
            many.push_back("v" + AnsiString::number(i));
        row.Items().Assign(std::move(many));
        row.SetText(QStringLiteral("last"));
        QVERIFY(row.Register(false));
        QCOMPARE(row.Count(), 100000);
        row.SetText(QStringLiteral("one more"));
        QString message;
        try {
            row.Register(false);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message,
                 QStringLiteral("履歴は 100000 件までです。古い値を削除してから登録してください"));
        QCOMPARE(row.Count(), 100000);
        QCOMPARE(row.Get(0), AnsiString("last"));
        // "last" at the front pushed each value down by one, so v99998 sits at index 99999.
        // Finding it there shows that the refused register dropped nothing from the end.
        QCOMPARE(row.Get(99999), AnsiString("v99998"));
        // A pick still works on a full list.
        QVERIFY(row.Pick(99999));
        // A pick removes the entry before it inserts it again, so the count dips to 99999 and the
        // limit does not stand in the way.
        QCOMPARE(row.Get(0), AnsiString("v99998"));
        QCOMPARE(row.Count(), 100000);
    }

    // Each operation is told, before and after, to every listener in the
    // order they came; a text is told after it changed, and only then.
    void everyListenerHearsOfEachChange() {
        RowModel row;
        // Done before the listeners are added, so this assignment is not among the changes heard.
        setList(row, {"A", "B", "C"});
        QStringList heard;
        for (const char* who : {"first", "second"}) {
            const QString name = QString::fromLatin1(who);
            // The count is read at the moment of the call, which is how the test tells that
            // "before" comes ahead of the change and "after" follows it. The name is captured by
            // value because it ends with each turn of the loop.
            row.OnChanging.Add([&heard, name, &row](const ListChange& change) {
                heard << QStringLiteral("%1 %2 before, %3 entries")
                             .arg(name, changeName(change))
                             .arg(row.Count());
            });
            row.OnChanged.Add([&heard, name, &row](const ListChange& change) {
                heard << QStringLiteral("%1 %2 after, %3 entries")
                             .arg(name, changeName(change))
                             .arg(row.Count());
            });
            row.OnText.Add(
                [&heard, name, &row] { heard << name + QStringLiteral(" text ") + row.Text(); });
        }
        // Clears the record, runs one operation and compares everything heard, order included. A
        // failed check returns from this lambda alone, so the later steps still run, each on the
        // list its predecessors left.
        auto step = [&](const char* what, const std::function<void()>& run,
                        const QStringList& expected) {
            heard.clear();
            run();
            QVERIFY2(heard == expected, qPrintable(QString::fromUtf8(what) + QStringLiteral(": ") +
                                                   heard.join(QStringLiteral("; "))));
        };
        step("type", [&] { row.SetText(QStringLiteral("n")); }, {"first text n", "second text n"});
        // Setting an equal text is no change and must stay silent.
        step("the same text again", [&] { row.SetText(QStringLiteral("n")); }, {});
        // The box already holds "n" and registering leaves it so; hence no text notice.
        step("register", [&] { row.Register(false); },
             {"first insert 0 before, 3 entries", "second insert 0 before, 3 entries",
              "first insert 0 after, 4 entries", "second insert 0 after, 4 entries"});
        // The list is n, A, B, C, so entry 2 is B. Both listeners hear the whole removal, then the
        // whole insertion, and the text last, once the list is settled.
        step("pick", [&] { row.Pick(2); },
             {"first remove 2 before, 4 entries", "second remove 2 before, 4 entries",
              "first remove 2 after, 3 entries", "second remove 2 after, 3 entries",
              "first insert 0 before, 3 entries", "second insert 0 before, 3 entries",
              "first insert 0 after, 4 entries", "second insert 0 after, 4 entries", "first text B",
              "second text B"});
        // Entry 1 of B, n, A, C is "n", not what the box shows, yet the box is emptied all the
        // same.
        step("delete", [&] { row.Delete(1); },
             {"first remove 1 before, 4 entries", "second remove 1 before, 4 entries",
              "first remove 1 after, 3 entries", "second remove 1 after, 3 entries", "first text ",
              "second text "});
        // The box is already empty after the step before, so not even a text notice is due.
        step("delete of none", [&] { row.Delete(-1); }, {});
        // Assigning the list leaves the text alone, so no text notice is expected here either.
        step("assign", [&] { setList(row, {"x"}); },
             {"first assign before, 3 entries", "second assign before, 3 entries",
              "first assign after, 1 entries", "second assign after, 1 entries"});
    }

    // The rows show the person chosen: another person's lists, each row's
    // text its entry 0, what was typed and not registered gone; a register
    // then goes into that person's list, and every change of a list the
    // rows show counts as a change of the data.
    void theRowsShowThePersonChosen() {
        EntryData data;
        data.Row(0).SetText(QStringLiteral("Taro"));
        QVERIFY(data.Row(0).Register(false));
        data.Row(6).SetText(QStringLiteral("typed, not kept"));
        // Adding a person also switches to them: the rows at once show empty lists, and the text
        // typed in row 6 is dropped.
        data.AddUser("Hanako", false);
        QCOMPARE(data.Row(0).Count(), 0);
        QCOMPARE(data.Row(0).Text(), QString());
        QCOMPARE(data.Row(6).Text(), QString());
        std::vector<int> changed;
        data.OnChanged.Add([&](int row) { changed.push_back(row); });
        // Whether the last step was heard, as a change of row 1 alone.
        auto heardRow0 = [&] {
            // The emptiness test is needed because all_of is true for an empty range. Several
            // reports of the same row are accepted, since a pick is both a removal and an
            // insertion.
            const bool heard = !changed.empty() && std::all_of(changed.begin(), changed.end(),
                                                               [](int row) { return row == 0; });
            changed.clear();
            return heard;
        };
        data.Row(0).SetText(QStringLiteral("Hanako"));
        QVERIFY(changed.empty()); // a text typed is not the data
        QVERIFY(data.Row(0).Register(false));
        QVERIFY(heardRow0());
        data.Row(0).SetText(QStringLiteral("Hana"));
        QVERIFY(data.Row(0).Register(false));
        QVERIFY(heardRow0());
        // The list goes from Hana, Hanako to Hanako, Hana, so the delete of entry 1 below takes
        // Hana and leaves the single value checked afterwards.
        QVERIFY(data.Row(0).Pick(1));
        QVERIFY(heardRow0());
        data.Row(0).Delete(1);
        QVERIFY(heardRow0());
        // Read by person and row, not through the rows shown, to prove that the changes reached
        // the second person's own history.
        QCOMPARE(data.History(1, 0).ToVector(), std::vector<AnsiString>{"Hanako"});

        changed.clear();
        data.SwitchTo(0);
        QCOMPARE(data.Row(0).Text(), QStringLiteral("Taro"));
        QCOMPARE(listOf(data.Row(0)), QStringList{"Taro"});
        QCOMPARE(data.Row(6).Text(), QString());
        // The letter-case test sees this person's list, not the other's.
        data.Row(0).SetText(QStringLiteral("HANAKO"));
        // Hanako has this value in other case, but the list now shown holds just "Taro", so it is
        // new here.
        QVERIFY(data.Row(0).Register(false));
        data.Row(0).SetText(QStringLiteral("taro"));
        QVERIFY(!data.Row(0).Register(false));
        QCOMPARE(data.History(0, 0).ToVector(), (std::vector<AnsiString>{"HANAKO", "Taro"}));
        QCOMPARE(data.History(1, 0).ToVector(), std::vector<AnsiString>{"Hanako"});
        // The switch itself is a change of the users only.
        QCOMPARE(changed, (std::vector<int>{-1, 0}));

        // A person deleted: the rows show whom the list then puts first.
        data.DeleteUser(0);
        // With person 0 gone, Hanako moves up to index 0, and the rows must follow, both list and
        // text.
        QCOMPARE(listOf(data.Row(0)), QStringList{"Hanako"});
        QCOMPARE(data.Row(0).Text(), QStringLiteral("Hanako"));
    }
};

// Runs the tests on a core application without a GUI one, so no display is needed.
QTEST_GUILESS_MAIN(RowModelTest)
#include "test_rowmodel.moc"
