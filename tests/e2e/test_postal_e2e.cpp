// The real program on a private X server: a postal code typed into its row and
// Enter fill the address and city rows, read back through their label buttons
// and the clipboard; the postal-code data is not read at start-up.
#include "support/XSession.h"

#include <QtTest>

#include <sys/stat.h>

class PostalE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<XSession> x;
    std::unique_ptr<ProgramCopy> program;
    QString window;

    void startPirum() {
        x = std::make_unique<XSession>();
        QVERIFY2(x->ok(), "no X server");
        x->startProgram(*program);
        window = x->waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "the window did not appear");
    }
    QString copyRow(int row) { return x->copyRow(window, row); }
    void enterCode(const QString& code) { x->enterRow(window, 3, code); }

private slots:
    void init() { program = std::make_unique<ProgramCopy>(PIRUM_BINARY); }
    void cleanup() {
        x.reset();
        program.reset();
    }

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
    }
    void codeAndEnterFillAddressAndCity() {
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(QString, city);
        startPirum();
        if (QTest::currentTestFailed()) return;
        enterCode(code);
        QCOMPARE(copyRow(4), address);
        QCOMPARE(copyRow(5), city);
        QCOMPARE(copyRow(3), code);
    }

    void severalTownAreasOfferAPick() {
        startPirum();
        if (QTest::currentTestFailed()) return;
        const QStringList shown = x->programWindows();
        enterCode(QStringLiteral("011-0951"));
        QVERIFY2(!x->waitForMenu(shown).isEmpty(), "no list of town areas");
        x->key(QString(), QStringLiteral("Down Down Return"));
        QVERIFY(x->waitForMenuClosed());
        QCOMPARE(copyRow(4), QStringLiteral("秋田県秋田市土崎港古川町"));
        QCOMPARE(copyRow(5), QStringLiteral("秋田市"));
    }

    void startUpDoesNotReadTheData() {
        // A pipe in the table's place: a program that opened it at start-up
        // would wait for a writer and never show its window.
        const QString table = program->file(QStringLiteral("postal-codes.dat"));
        QVERIFY(QFile::exists(table));
        QVERIFY(QFile::remove(table));
        QCOMPARE(::mkfifo(QFile::encodeName(table).constData(), 0600), 0);
        startPirum();
        if (QTest::currentTestFailed()) return;
        x->clickBox(window, 0);
        x->type(window, QStringLiteral("started"));
        QCOMPARE(copyRow(0), QStringLiteral("started"));
    }
};

QTEST_GUILESS_MAIN(PostalE2E)
#include "test_postal_e2e.moc"
