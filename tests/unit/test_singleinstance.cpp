// The single-instance guard against a stand-in mark: the guard count, the
// three duplicate actions, the window search's rules and design mode.
#include "Platform/System/InstanceMark.h"
#include "Platform/Vcl/TApplication.h"
#include "SysCtrls/SysCtrls.h"
#include "SysCtrls/TSingleInstance.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <optional>

using TTake = TInstanceMark::TTake;

// What the other copies look like, and what the guard asked for.
class FakeMark : public TInstanceMark {
public:
    struct Window {
        CopyWindow handle;
        AnsiString className;
        AnsiString text;
    };
    // A guard under test counts as the first copy unless the test sets another result before it
    // calls Loaded.
    TTake result = TTake::tkTaken;
    std::vector<Window> windows;
    CopyWindow own = 1;
    // One log for the mark and for the handler in duplicateStart, so comparing it checks the order
    // across both as well as the calls themselves. ClassName, WindowText and ApplicationHandle
    // leave no entry.
    QStringList calls;

    TTake Take(const AnsiString& name) override {
        calls << "take " + QString::fromLatin1(name);
        return result;
    }
    // Stops as soon as `proc` returns false, which is how the search ends at a match. The log gets
    // a single "enum" however many windows are visited.
    void EnumWindows(const std::function<bool(CopyWindow)>& proc) override {
        calls << "enum";
        for (const Window& w : windows)
            if (!proc(w.handle)) return;
    }
    AnsiString ClassName(CopyWindow window) override { return find(window).className; }
    AnsiString WindowText(CopyWindow window) override { return find(window).text; }
    CopyWindow ApplicationHandle() override { return own; }
    void SetForegroundWindow(CopyWindow window) override {
        calls << QStringLiteral("foreground %1").arg(window);
    }

private:
    // Returns a copy. A handle that is not in `windows` gives an empty class and text, which no
    // row of search_data looks for.
    Window find(CopyWindow window) const {
        for (const Window& w : windows)
            if (w.handle == window) return w;
        return {};
    }
};

// A guard as the stored window configures it.
std::unique_ptr<TSingleInstance> storedGuard(TComponent* owner = nullptr) {
    auto guard = std::make_unique<TSingleInstance>(owner);
    // The name has to be in place before Loaded, which passes it to Take; the tests then expect
    // "take Ident4951" in the log.
    guard->UniqueName = "Ident4951";
    return guard;
}

// The title a running copy of `exe` shows.
AnsiString titleOf(const AnsiString& exe) {
    // Asks the application for the title, so the rows that use it follow its rule rather than a
    // copy of it. The guard works out the title it seeks by a slightly different rule, see the row
    // with two dots.
    return QFile::encodeName(TApplication::TitleFor(exe));
}

// Qt Test runs init and cleanup around each test function and again around each data row, so no
// row sees the windows, calls or termination of the one before. Guards are built inside the tests
// and must be gone when cleanup counts them.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    FakeMark mark;
    std::unique_ptr<TApplication> application; // fresh per test: Terminate cannot be undone

private slots:
    void init() {
        mark = FakeMark();
        application = std::make_unique<TApplication>();
        // The application gets a pointer to the test's own member, so the mark outlives it.
        // Assigning a new FakeMark in init changes the contents but keeps this address.
        application->SetInstanceMark(&mark);
        application->SetExeName("/opt/pirum/pirum");
    }
    void cleanup() {
        application.reset();
        QCOMPARE(mark.Guards, 0);
    }

    void storedDefaults() {
        TSingleInstance guard(nullptr);
        QCOMPARE(guard.DupInstAction, diActivateFirst);
        QCOMPARE(guard.ErrorMessage, sjis("すでに起動されています"));
        QCOMPARE(guard.UniqueName, AnsiString());
        QVERIFY(!guard.OnDuplicate);
    }

    void onlyOneGuardPerProcess() {
        TComponent owner(nullptr);
        // The count goes up in the constructor, before Loaded and without a name. Taking the mark
        // is a separate, later step.
        auto* first = new TSingleInstance(&owner);
        QCOMPARE(mark.Guards, 1);
        try {
            // The constructor throws, so `new` frees the memory itself and there is no pointer to
            // delete. The count must come out at 1, neither raised by the failed attempt nor
            // lowered by its clean-up.
            new TSingleInstance(&owner);
            QFAIL("a second guard was built");
        } catch (const EMultiSingleInstance& e) {
            QCOMPARE(e.Message(), QStringLiteral("Only single component allowed"));
        }
        QCOMPARE(mark.Guards, 1);
        QCOMPARE(owner.Components().size(), size_t(1)); // the half-built one is gone

        // The first guard works on.
        first->UniqueName = "Ident4951";
        first->Loaded();
        QVERIFY(first->HoldsMark());

        delete first;
        QCOMPARE(mark.Guards, 0);
        TSingleInstance again(nullptr); // the place is free again
        QCOMPARE(mark.Guards, 1);
    }

    void firstStart_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("holds");
        QTest::newRow("mark taken") << int(TTake::tkTaken) << true;
        // A mark that cannot be had is no proof of another copy: the start goes on as a first one,
        // with no handler call, no search and no termination. Only HoldsMark tells the two rows
        // apart.
        QTest::newRow("mark unavailable: runs unmarked") << int(TTake::tkFailed) << false;
    }
    void firstStart() {
        QFETCH(int, result);
        QFETCH(bool, holds);
        mark.result = TTake(result);
        auto guard = storedGuard();
        bool duplicate = false;
        guard->OnDuplicate = [&](TComponent*) { duplicate = true; };
        guard->Loaded();
        QCOMPARE(guard->HoldsMark(), holds);
        QCOMPARE(mark.calls, QStringList{"take Ident4951"});
        QVERIFY(!duplicate);
        QVERIFY(!Application->Terminated());
        QCOMPARE(mark.FirstInstanceWindow, CopyWindow(0));
    }

    void firstCopyDoesNotFindItself() {
        auto guard = storedGuard();
        guard->Loaded();
        // From here Take would answer as it does for a second copy. The guard already holds the
        // mark, so the second Loaded must neither give it up nor end the program.
        mark.result = TTake::tkHeld; // its own mark, seen from a second look
        guard->Loaded();
        QVERIFY(guard->HoldsMark());
        QVERIFY(!Application->Terminated());
    }

    // Of the three actions only diActivateFirst searches the windows, hence "enum" in its rows
    // alone. diException leaves the application running, since the raised exception is its whole
    // answer.
    void duplicateStart_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<CopyWindow>("window");
        const QStringList searched{"take Ident4951", "duplicate", "enum"};
        const QStringList notSearched{"take Ident4951", "duplicate"};
        QTest::newRow("activate first")
            << int(diActivateFirst) << true << searched << true << false << CopyWindow(7);
        QTest::newRow("exception")
            << int(diException) << true << notSearched << false << true << CopyWindow(0);
        QTest::newRow("terminate")
            << int(diTerminate) << true << notSearched << true << false << CopyWindow(0);
        QTest::newRow("activate first, no handler")
            << int(diActivateFirst) << false << QStringList{"take Ident4951", "enum"} << true
            << false << CopyWindow(7);
    }
    void duplicateStart() {
        QFETCH(int, action);
        QFETCH(bool, withHandler);
        QFETCH(QStringList, calls);
        QFETCH(bool, terminated);
        QFETCH(bool, raised);
        QFETCH(CopyWindow, window);
        mark.result = TTake::tkHeld;
        // Handle 7 differs from the fake's own handle, 1, so the search does not pass it over.
        mark.windows = {{7, "TApplication", "Pirum"}};
        auto guard = storedGuard();
        guard->DupInstAction = TDupInstAction(action);
        guard->ErrorMessage = sjis("二つ目です");
        if (withHandler) {
            guard->OnDuplicate = [&](TComponent* sender) {
                QCOMPARE(sender, guard.get());
                // Before the action: nothing searched, nothing requested yet.
                QVERIFY(!Application->Terminated());
                // A failed check above returns from the lambda only, not from the test. This entry
                // is then missing and the comparison of `calls` fails as well.
                mark.calls << "duplicate";
            };
        }
        // Optional, so that an exception with an empty message still differs from none raised.
        std::optional<QString> message;
        try {
            guard->Loaded();
        } catch (const EMultiAppInstance& e) {
            message = e.Message();
        }
        QCOMPARE(mark.calls, calls);
        QCOMPARE(Application->Terminated(), terminated);
        QCOMPARE(message.has_value(), raised);
        // Reading the message needs the check above: had nothing been raised, the test would have
        // returned there.
        if (raised) QCOMPARE(*message, QStringLiteral("二つ目です"));
        QCOMPARE(mark.FirstInstanceWindow, window);
        QVERIFY(!guard->HoldsMark());
    }

    // An own handle of 0 matches no listed window, so nothing is passed over in those rows. A
    // found handle of 0 means no match.
    void search_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QList<QByteArray>>("classes"); // one window each, handles 11, 12, ...
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<CopyWindow>("own");
        QTest::addColumn<CopyWindow>("found");
        using L = QList<QByteArray>;
        const QByteArray pirum = "/opt/pirum/pirum";
        const L app{"TApplication"};
        QTest::newRow("same program")
            << pirum << app << L{titleOf(pirum)} << CopyWindow(0) << CopyWindow(11);
        QTest::newRow("extension dropped")
            << QByteArray("/opt/Pirum.bin") << app << L{"Pirum"} << CopyWindow(0) << CopyWindow(11);
        QTest::newRow("dot in the folder only") << QByteArray("/opt/pirum.d/pirum") << app
                                                << L{"Pirum"} << CopyWindow(0) << CopyWindow(11);
        QTest::newRow("title in other ASCII case")
            << QByteArray("/opt/PIRUM") << app << L{"pirum"} << CopyWindow(0) << CopyWindow(11);
        QTest::newRow("renamed copy") << QByteArray("/opt/pirum-old") << app << L{titleOf(pirum)}
                                      << CopyWindow(0) << CopyWindow(0);
        // The running copy's title stops at the first dot, the title sought at the last.
        const QByteArray twoDots = "/opt/pirum.v2.bin";
        // For pirum.v2.bin the running copy shows "pirum" while the guard seeks "pirum.v2", letter
        // case aside, so even the same program is not found.
        QTest::newRow("two dots") << twoDots << app << L{titleOf(twoDots)} << CopyWindow(0)
                                  << CopyWindow(0);
        const QByteArray name78(78, 'p'), name79(79, 'p');
        // The longest title that still matches. With one byte more, in the next row, the text read
        // back is shorter than the title sought and the two can no longer be equal.
        QTest::newRow("78 bytes") << "/opt/" + name78 << app << L{titleOf(name78)} << CopyWindow(0)
                                  << CopyWindow(11);
        QTest::newRow("79 bytes: read cut") << "/opt/" + name79 + ".bin" << app
                                            << L{titleOf(name79)} << CopyWindow(0) << CopyWindow(0);
        // C4 and E4 differ by 20 hex, just as "A" (41) and "a" (61) do, but they lie outside ASCII
        // and are not folded.
        QTest::newRow("other letters keep their case")
            << QByteArray("/opt/\xC4pirum") << app << L{"\xE4pirum"} << CopyWindow(0)
            << CopyWindow(0);
        QTest::newRow("class in other ASCII case")
            << pirum << L{"tAPPLICATION"} << L{"Pirum"} << CopyWindow(0) << CopyWindow(11);
        QTest::newRow("other class")
            << pirum << L{"TApplicationX"} << L{"Pirum"} << CopyWindow(0) << CopyWindow(0);
        QTest::newRow("own window passed over")
            << pirum << L{"TApplication", "TApplication"} << L{"Pirum", "Pirum"} << CopyWindow(11)
            << CopyWindow(12);
        QTest::newRow("only the own window")
            << pirum << app << L{"Pirum"} << CopyWindow(11) << CopyWindow(0);
        // Window 11 has the right title but the wrong class, 12 fits both, and 13 would fit too
        // but comes later.
        QTest::newRow("first match wins")
            << pirum << L{"TForm1", "TApplication", "TApplication"} << L{"Pirum", "Pirum", "Pirum"}
            << CopyWindow(0) << CopyWindow(12);
        QTest::newRow("nothing running") << pirum << L{} << L{} << CopyWindow(0) << CopyWindow(0);
    }
    void search() {
        QFETCH(QByteArray, exe);
        QFETCH(QList<QByteArray>, classes);
        QFETCH(QList<QByteArray>, texts);
        QFETCH(CopyWindow, own);
        QFETCH(CopyWindow, found);
        // Replaces the path set by init. It must come before Loaded, which derives the title
        // sought from it.
        Application->SetExeName(exe);
        mark.result = TTake::tkHeld;
        mark.own = own;
        // Both lists need the same length, as one index reads the two: the first pair becomes
        // window 11, the second 12.
        for (qsizetype i = 0; i < classes.size(); ++i)
            mark.windows.push_back({CopyWindow(11 + i), classes[i], texts[i]});
        auto guard = storedGuard();
        guard->Loaded();
        QCOMPARE(mark.FirstInstanceWindow, found);
        QVERIFY(Application->Terminated()); // the duplicate ends either way
    }

    void finalizationBringsTheFoundWindowForward_data() {
        QTest::addColumn<CopyWindow>("window");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("found") << CopyWindow(7) << QStringList{"foreground 7"};
        QTest::newRow("none found") << CopyWindow(0) << QStringList{};
    }
    void finalizationBringsTheFoundWindowForward() {
        QFETCH(CopyWindow, window);
        QFETCH(QStringList, calls);
        // Set by hand, without a guard or a search: Finalize works from this field alone, and 0
        // makes it ask for nothing.
        mark.FirstInstanceWindow = window;
        SysCtrls::Finalize();
        QCOMPARE(mark.calls, calls);
    }

    void designMode() {
        TComponent form(nullptr);
        form.SetDesigning(true);
        // Accepts Ident0 to Ident9999 without leading zeros, so Ident42 passes and Ident042 does
        // not.
        const QRegularExpression proposal(QStringLiteral("^Ident(0|[1-9][0-9]{0,3})$"));
        // Repeated because the proposed number may differ from one guard to the next. Each guard
        // is deleted before the next is built, or the count would refuse it.
        for (int i = 0; i < 20; ++i) {
            auto* guard = new TSingleInstance(&form);
            QVERIFY2(proposal.match(QString::fromLatin1(guard->UniqueName)).hasMatch(),
                     guard->UniqueName.constData());
            if (i == 0) {
                // One guard among all forms of a designer, too.
                QVERIFY_THROWS_EXCEPTION(EMultiSingleInstance, new TSingleInstance(&form));
            }
            delete guard;
        }
        // A stored name replaces the proposal; Loaded checks nothing.
        mark.result = TTake::tkHeld;
        auto* guard = new TSingleInstance(&form);
        guard->UniqueName = "Ident4951";
        guard->Loaded();
        QCOMPARE(guard->UniqueName, AnsiString("Ident4951"));
        QVERIFY(mark.calls.isEmpty());
        QVERIFY(!Application->Terminated());
        delete guard;
    }
};

// The test object is declared last and so destroyed first, while both applications still exist.
// The TApplication here is separate from the one init builds for each test.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    SingleInstanceTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_singleinstance.moc"
