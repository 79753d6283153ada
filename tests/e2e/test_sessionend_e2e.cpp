// The end of the desktop session: the program, run in this process on a
// private X server, is asked to commit its data as the session manager asks
// it, and the settings file on disk then holds what the window held.
#include "Unit1/Program.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "support/XSession.h"

#include <QSessionManager>
#include <QTimer>
#include <QtTest>

class SessionEndE2E : public QObject {
    Q_OBJECT

private slots:
    void sessionEndSavesAsACloseWould() {
        ProgramFolder folder;
        // The application's own session manager: the one whose requests the
        // desktop session's end turns into.
        auto* session = qApp->findChild<QSessionManager*>();
        QVERIFY(session);
        bool asked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* form = qobject_cast<TForm1*>(Application->MainForm());
            if (asked || !form || !form->isVisible()) return;
            asked = true;
            for (int i = 0; i < 14; ++i) {
                QStringList history;
                for (const char* v : SampleValues[i])
                    if (v) history << QString::fromUtf8(v);
                setRow(*form, i, history.value(0), history);
            }
            emit qApp->commitDataRequest(*session);
            // Not heard: the loop ends without a save after a while, and
            // the file is missing.
            QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); });
        });
        poll.start(20);
        const int code = RunProgram(*Application);
        QVERIFY(asked);
        QCOMPARE(code, 0);
        QCOMPARE(folder.errors, QStringList());
        QCOMPARE(readFile(folder.file("Pirum.ini")), sjis(SampleSettings));
    }
};

int main(int argc, char** argv) {
    return XSession::runInProcess(argc, argv, {}, [&](XSession&) {
        SessionEndE2E test;
        return QTest::qExec(&test, argc, argv);
    });
}
#include "test_sessionend_e2e.moc"
