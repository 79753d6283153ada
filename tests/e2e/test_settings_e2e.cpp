// The settings file of the real program: typed values survive a restart,
// every way of closing saves, and a killed save never leaves a mix.
#include "support/XSession.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <iconv.h>

namespace {
QByteArray toCp932(const QString& s) {
    QByteArray in = s.toUtf8(), out(in.size() * 2 + 8, '\0');
    iconv_t cd = iconv_open("CP932", "UTF-8");
    char* ip = in.data();
    char* op = out.data();
    size_t il = size_t(in.size()), ol = size_t(out.size());
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(int(op - out.data()));
    return out;
}
const QStringList Values = {"見本太郎", "ミホンタロウ", "みほんたろう", "000-0000", "見本県見本市見本町1-2-3",
                            "見本市", "00-0000-0000", "男", "30", "会社員", "見本商事"};
const char* const Example =
    "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Name]\r\nJPName.Count=1\r\nJPName.0=見本太郎\r\n"
    "KNName.Count=1\r\nKNName.0=ミホンタロウ\r\nHRName.Count=1\r\nHRName.0=みほんたろう\r\n"
    "[Address]\r\nPost.Count=1\r\nPost.0=000-0000\r\nAddress.Count=1\r\n"
    "Address.0=見本県見本市見本町1-2-3\r\nLocal.Count=1\r\nLocal.0=見本市\r\n[Phone]\r\n"
    "Phone.Count=1\r\nPhone.0=00-0000-0000\r\n[Sex]\r\nSex.Count=2\r\nSex.0=男\r\nSex.1=女\r\n"
    "[Years]\r\nYears.Count=1\r\nYears.0=30\r\n[Job]\r\nJobName.Count=1\r\nJobName.0=会社員\r\n"
    "JobAdd.Count=1\r\nJobAdd.0=見本商事\r\n[E-mail]\r\nE-mail.Count=0\r\n[URL]\r\nURL.Count=0\r\n"
    "[Etc]\r\nEtc.Count=0\r\n";
} // namespace

class SettingsE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<XSession> x;
    std::unique_ptr<ProgramCopy> program;

    QProcess* start(QString* window) {
        QProcess* p = x->start(program->exe(), {}, QDir::tempPath());
        *window = x->waitForWindow("Pirum");
        return p;
    }
    QByteArray file() const {
        QFile f(program->file("Pirum.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void enter(const QString& w, int row, const QString& text) {
        x->click(w, 157, 2 + 24 * row + 10);
        x->key(w, "ctrl+a BackSpace");
        x->type(w, text);
        x->key(w, "Return");
    }

private slots:
    void init() {
        x = std::make_unique<XSession>(XSession::Options{.windowManager = true, .tray = true});
        QVERIFY(x->ok());
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
    }
    void cleanup() {
        x.reset();
        program.reset();
    }

    void typedValuesSurviveARestart() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        for (int i = 0; i < Values.size(); ++i) enter(w, i, Values[i]);
        enter(w, 7, "女");
        x->key(w, "alt+F4"); // the window manager's close command
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(file(), toCp932(QString::fromUtf8(Example)));
        p = start(&w);
        QVERIFY(!w.isEmpty());
        for (int i = 0; i < Values.size(); ++i) {
            x->click(w, 28, 24 * i + 12);
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), Values[i], 5000);
        }
    }

    void exitFromTheTrayMenuWhileHiddenSaves() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        enter(w, 12, "https://example.org/");
        x->click(w, 28, 12);
        x->key(w, "ctrl+t");
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(w); }));
        // The docked icon: the program's smallest viewable window.
        QRect icon;
        QVERIFY(XSession::waitFor([&] {
            for (const QString& id : x->run("xdotool", {"search", "--onlyvisible", "--class", "pirum"})
                                         .split(u'\n', Qt::SkipEmptyParts)) {
                const QRect g = x->geometry(id);
                if (g.width() > 0 && g.width() <= 32) icon = g;
            }
            return !icon.isEmpty();
        }));
        const auto programWindows = [&] {
            return x->run("xdotool", {"search", "--onlyvisible", "--class", "pirum"}).count(u'\n');
        };
        const int before = programWindows();
        x->clickAt(icon.center().x(), icon.center().y(), 3);
        QVERIFY(XSession::waitFor([&] { return programWindows() > before; })); // the menu
        x->key(QString(), "x"); // Pirumの終了(&X)
        QVERIFY(p->waitForFinished(10000));
        QVERIFY(file().contains("URL.0=https://example.org/\r\n"));
    }

    void killedSaveLeavesOldOrNewFile() {
        // A large history makes the save take a while.
        QByteArray old = "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Etc]\r\nEtc.Count=20000\r\n";
        for (int i = 0; i < 20000; ++i) old += "Etc." + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\r\n";
        QFile f(program->file("Pirum.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();

        // The new file: what one uninterrupted close writes.
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(20000));
        const QByteArray saved = file();
        QVERIFY(saved.size() > old.size());

        auto* rng = QRandomGenerator::global();
        int oldSeen = 0, newSeen = 0;
        for (int round = 0; round < 8; ++round) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(old);
            f.close();
            p = start(&w);
            QVERIFY(!w.isEmpty());
            x->key(w, "alt+F4");
            QTest::qWait(int(rng->bounded(120)));
            if (p->processId() > 0) ::kill(pid_t(p->processId()), SIGKILL); // 0 would be our own group
            p->waitForFinished(5000);
            const QByteArray now = file();
            QVERIFY2(now == old || now == saved, "the settings file is neither the old nor the new one");
            (now == old ? oldSeen : newSeen)++;
        }
        qInfo("old file kept %d times, new file written %d times", oldSeen, newSeen);
    }
};

QTEST_GUILESS_MAIN(SettingsE2E)
#include "test_settings_e2e.moc"
