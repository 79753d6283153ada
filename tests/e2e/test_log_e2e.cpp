// The program's log: silent by default, and with QT_LOGGING_RULES turned on
// it says which choices it made and why. The real program in a program folder
// that its group can write, which sends the settings file to the config folder.
#include "support/ProgramSession.h"

#include <QtTest>

// Checks the program's error output against the rows of one data table, each run in a fresh
// session. Setup opens the program folder to its group before the program starts, so each row
// takes the same fallback for the settings file and only the logging rules differ. The test starts
// the program, ends it, checks where the file landed, then searches the captured text for wanted
// and unwanted pieces. Paths differ from session to session, so the rows hold placeholders that
// are filled in just before the search.
class LogE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

private slots:
    void init() {
        x = std::make_unique<ProgramSession>();
        QVERIFY2(x->ok(), x->problem());
        const QString dir = x->program().dir();
        // Creating a file in a folder takes search permission as well as write, so the group gets
        // both; the bits already set are kept.
        QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) | QFile::WriteGroup |
                                               QFile::ExeGroup));
    }
    void cleanup() { x.reset(); }

    void fallbackIsLoggedOnlyWhenAsked_data() {
        QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES, none when empty
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");
        QTest::newRow("no rules") << QString() << QStringList()
                                  << QStringList{QStringLiteral("pirum."),
                                                 QStringLiteral("settings file")};
        // The folder itself may be named as the reason, but a settings file inside it may not. For
        // pirum.desktop the prefix is enough, whatever message follows.
        QTest::newRow("all of ours")
            << QStringLiteral("pirum.*=true")
            << QStringList{QStringLiteral("pirum.settings: settings file %home/.config/Pirum.ini "
                                          "in the config folder: the program folder %dir/ is "
                                          "writable by its group"),
                           QStringLiteral("pirum.instance: marks in %runtime"),
                           QStringLiteral("pirum.desktop: ")}
            << QStringList{QStringLiteral("%dir/Pirum.ini")};
        QTest::newRow("the settings only")
            << QStringLiteral("pirum.settings=true")
            << QStringList{QStringLiteral("pirum.settings: settings file %home/.config/Pirum.ini")}
            << QStringList{QStringLiteral("pirum.instance"), QStringLiteral("pirum.desktop")};
    }
    void fallbackIsLoggedOnlyWhenAsked() {
        QFETCH(QString, rules);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        QProcessEnvironment env = x->env();
        // A value inherited from the caller's environment would otherwise turn logging on in the
        // row without rules.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty()) env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        QVERIFY2(x->startPirum(env), x->problem());
        QProcess* p = x->pirum;
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        const QString log = QString::fromUtf8(x->errorOutput(p));
        // The program's folder gets nothing; the file went where the log says.
        QVERIFY(!QFile::exists(x->program().file(QStringLiteral("Pirum.ini"))));
        QVERIFY(QFile::exists(x->home() + QStringLiteral("/.config/Pirum.ini")));
        // Takes its text by value because replace changes the string in place, and the row's own
        // text must stay as it is.
        auto filled = [&](QString text) {
            return text.replace(QStringLiteral("%home"), x->home())
                .replace(QStringLiteral("%dir"), x->program().dir())
                .replace(QStringLiteral("%runtime"), x->env().value("XDG_RUNTIME_DIR"));
        };
        for (const QString& line : expected)
            QVERIFY2(log.contains(filled(line)), qPrintable(filled(line) + " not in:\n" + log));
        for (const QString& text : unexpected)
            QVERIFY2(!log.contains(filled(text)), qPrintable(filled(text) + " in:\n" + log));
    }
};

QTEST_GUILESS_MAIN(LogE2E)
#include "test_log_e2e.moc"
