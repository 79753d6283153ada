// The notification-area icon of the real program, with and without a tray host.
#include "support/ProgramSession.h"
#include "support/RootWatch.h"

#include <QDir>
#include <QImage>
#include <QtTest>

class TrayE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    void startPirum(ProgramSession::Options options) {
        x = std::make_unique<ProgramSession>(options);
        QVERIFY2(x->startPirum(), x->problem());
    }
    QString wmState(const QString& w) const {
        return x->run("xprop", {"-id", w, "WM_STATE"}).section(u'\n', 1, 1).trimmed();
    }
    void hideWithCtrlT() {
        x->clickLabel(x->window, 0); // focus on a label button
        x->key(x->window, QStringLiteral("ctrl+t"));
    }

private slots:
    void cleanup() { x.reset(); }

    void iconHidesAndBringsBackTheWindow() {
        startPirum({.windowManager = true, .tray = true});
        QRect icon;
        QVERIFY2(XSession::waitFor([&] { return !(icon = x->trayIcon()).isEmpty(); }),
                 "no tray icon");
        // Placed is not yet painted: the picture is awaited.
        const QString shot = QDir(x->home()).filePath("tray.png");
        auto colours = [&] {
            QSet<QRgb> seen;
            if (!x->screenshot(shot)) return seen;
            const QImage image = QImage(shot).copy(icon);
            for (int yy = 0; yy < image.height(); ++yy)
                for (int xx = 0; xx < image.width(); ++xx)
                    seen << image.pixel(xx, yy);
            return seen;
        };
        QVERIFY2(XSession::waitFor([&] { return colours().size() >= 4; }),
                 "the tray icon shows no picture");

        hideWithCtrlT();
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(x->window); }));
        x->doubleClick(icon.center().x(), icon.center().y());
        QVERIFY(XSession::waitFor([&] { return x->isViewable(x->window); }));
    }

    void rightClickOnIconOpensMenuAtCursor() {
        startPirum({.windowManager = true, .tray = true});
        QRect icon;
        QVERIFY(XSession::waitFor([&] { return !(icon = x->trayIcon()).isEmpty(); }));
        x->clickBox(x->window, 0);
        x->type(x->window, QStringLiteral("Taro"));
        hideWithCtrlT(); // its click on the label copies the row
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(x->window); }));
        x->setClipboard(QStringLiteral("before"));
        const QStringList shown = x->programWindows();
        x->clickAt(icon.center().x(), icon.center().y(), 3);
        QVERIFY(!x->waitForMenu(shown).isEmpty());
        x->key(QString(), QStringLiteral("i k")); // 個人情報(&I) → 名前(&K)
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("Taro"), 5000);
        QVERIFY(!x->isViewable(x->window)); // still hidden
    }

    void formatsSubmenuActsOnNoRowFromTheIcon() {
        startPirum({.windowManager = true, .tray = true});
        QRect icon;
        QVERIFY(XSession::waitFor([&] { return !(icon = x->trayIcon()).isEmpty(); }));
        x->clickBox(x->window, 0);
        x->type(x->window, QStringLiteral("たろう"));
        // Opened on the first row's label once, the submenu knows that row there.
        x->clickLabel(x->window, 0, 3);
        QVERIFY(!x->waitForMenu({x->window}).isEmpty());
        x->key(QString(), QStringLiteral("Escape"));
        QVERIFY(x->waitForMenuClosed());
        hideWithCtrlT();
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(x->window); }));
        // The copy of Ctrl+T's click has come and gone.
        QVERIFY(XSession::waitFor([&] { return !x->showsNote(); }));
        x->setClipboard(QStringLiteral("before"));
        const QStringList shown = x->programWindows();
        // Where the icon is now: the tray host may have placed it again since.
        QVERIFY(XSession::waitFor([&] { return !(icon = x->trayIcon()).isEmpty(); }));
        x->clickAt(icon.center().x(), icon.center().y(), 3);
        QVERIFY(!x->waitForMenu(shown).isEmpty());
        RootWatch watch(x->display()); // the sign stays a second
        // 形式を選んでコピー(&F) is disabled here: F does nothing, and I K is
        // 個人情報 → 名前, not カタカナ(&K) of the submenu.
        x->key(QString(), QStringLiteral("f i k"));
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("たろう"), 5000);
        // The menu is gone; the sign of the copy comes and goes.
        watch.poll();
        QVERIFY2(watch.lowPopupsShownBy(x->window.toUInt(), 40) > 0, "no sign of the copy");
        QVERIFY2(XSession::waitFor([&] { return !x->showsNote(); }), "the sign stays");
    }

    void withoutTrayHostTheWindowIsNeverLost() {
        startPirum({.windowManager = true, .tray = false});
        hideWithCtrlT();
        // Minimised instead of hidden: the window manager still has it.
        QVERIFY(XSession::waitFor([&] { return wmState(x->window).contains("Iconic"); }));
        x->run("xdotool", {"windowactivate", "--sync", x->window}, 5000);
        QVERIFY(XSession::waitFor([&] { return x->isViewable(x->window); }));

        // A tray host that comes later gets the icon, and hiding works then.
        x->startTrayHost();
        QVERIFY2(XSession::waitFor([&] { return !x->trayIcon().isEmpty(); }, 10000),
                 "the icon did not appear when the tray host came");
        hideWithCtrlT();
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(x->window); }));
        QVERIFY(!wmState(x->window).contains("Iconic"));
    }
};

QTEST_GUILESS_MAIN(TrayE2E)
#include "test_tray_e2e.moc"
