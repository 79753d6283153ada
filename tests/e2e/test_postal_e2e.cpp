// The real program on a private X server: a postal code typed into its row and
// Enter fill the address and city rows, read back through their label buttons
// and the clipboard; the postal-code data is not read at start-up.
#include "support/ProgramSession.h"

#include <QtTest>

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

class PostalE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    QString copyRow(int row) { return x->copyRow(x->window, row); }
    void enterCode(const QString& code) { x->enterRow(x->window, 3, code); }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>();
        QVERIFY2(x->ok(), x->problem());
    }
    void cleanup() { x.reset(); }

    void codeAndEnterFillAddressAndCity_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("city");
        QTest::newRow("typed") << "100-0001"
                               << "東京都千代田区千代田"
                               << "千代田区";
        QTest::newRow("full width, pasted") << "４３０－０９３３"
                                            << "静岡県浜松市中央区鍛冶町"
                                            << "浜松市中央区";
        QTest::newRow("with a space") << "100 0001"
                                      << "東京都千代田区千代田"
                                      << "千代田区";
        // Japan Post's record: 小菅村の次に６６４番地以降がくる場合.
        QTest::newRow("a record with a note") << "409-0211"
                                              << "山梨県北都留郡小菅村"
                                              << "北都留郡小菅村";
    }
    void codeAndEnterFillAddressAndCity() {
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(QString, city);
        QVERIFY2(x->startPirum(), x->problem());
        enterCode(code);
        QCOMPARE(copyRow(4), address);
        QCOMPARE(copyRow(5), city);
        QCOMPARE(copyRow(3), code);
    }

    void severalTownAreasOfferAPick() {
        QVERIFY2(x->startPirum(), x->problem());
        const QStringList shown = x->programWindows();
        enterCode(QStringLiteral("011-0951"));
        QVERIFY2(!x->waitForMenu(shown).isEmpty(), "no list of town areas");
        x->key(QString(), QStringLiteral("Down Down Return"));
        QVERIFY(x->waitForMenuClosed());
        QCOMPARE(copyRow(4), QStringLiteral("秋田県秋田市土崎港古川町"));
        QCOMPARE(copyRow(5), QStringLiteral("秋田市"));
    }

    void aTablePlantedByAnotherUserIsNotRead() {
        // The program's folder open to anyone, and another user's table in
        // it: the program does not take it, says so at the row (nothing
        // else can be trusted here) and goes on working.
        if (::geteuid() != 0) QSKIP("acting as another user needs root");
        const QString table = x->program().file(QStringLiteral("postal-codes.dat"));
        const QString source = x->program().file(QStringLiteral("source.dat"));
        QVERIFY(QFile::rename(table, source));
        QVERIFY(::chmod(QFile::encodeName(x->program().dir()).constData(), 0777) == 0);
        QCOMPARE(QProcess::execute(QStringLiteral("setpriv"),
                                   {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "cp",
                                    source, table}),
                 0);
        QVERIFY(QFile::remove(source));
        QVERIFY2(x->startPirum(), x->problem());
        enterCode(QStringLiteral("100-0001"));
        QCOMPARE(copyRow(4), QString());
        QCOMPARE(copyRow(5), QString());
        QCOMPARE(copyRow(3), QStringLiteral("100-0001"));
    }

    void manyTownAreasAShortListThatNarrows() {
        QVERIFY2(x->startPirum(), x->problem());
        const QStringList before = x->programWindows();
        enterCode(QStringLiteral("452-0961"));
        QString list;
        QVERIFY2(XSession::waitFor([&] {
                     for (const QString& w : x->programWindows())
                         if (!before.contains(w)) list = w;
                     return !list.isEmpty();
                 }),
                 "no list of town areas");
        // 15 lines of the 12-pixel font at most, where the menu was as tall as
        // the screen.
        QVERIFY2(x->geometry(list).height() <= 15 * 20 + 10,
                 qPrintable(QString::number(x->geometry(list).height())));
        // The shared 愛知県清須市春日 is in the row already: typing on narrows
        // the list to the one area, Down and Enter take it.
        x->type(QString(), QStringLiteral("八幡前"));
        x->key(QString(), QStringLiteral("Down Return"));
        QVERIFY(XSession::waitFor([&] { return !x->programWindows().contains(list); }));
        QCOMPARE(copyRow(4), QStringLiteral("愛知県清須市春日八幡前"));
        QCOMPARE(copyRow(5), QStringLiteral("清須市"));
    }

    void startUpDoesNotReadTheData() {
        // A pipe in the table's place: a program that opened it at start-up
        // would wait for a writer and never show its window.
        const QString table = x->program().file(QStringLiteral("postal-codes.dat"));
        QVERIFY(QFile::exists(table));
        QVERIFY(QFile::remove(table));
        QCOMPARE(::mkfifo(QFile::encodeName(table).constData(), 0600), 0);
        QVERIFY2(x->startPirum(), x->problem());
        x->clickBox(x->window, 0);
        x->type(x->window, QStringLiteral("started"));
        QCOMPARE(copyRow(0), QStringLiteral("started"));
    }
};

QTEST_GUILESS_MAIN(PostalE2E)
#include "test_postal_e2e.moc"
