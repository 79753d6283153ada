// The toolkit's start on the desktops people run: the platform on a Wayland
// session, the input method a session names for X and GTK programs, and the
// activation token passed between copies.
#include "Platform/System/DesktopSession.h"

#include <QMap>
#include <QtTest>

namespace {

// "NAME=value NAME=value"; a missing name is unset.
DesktopSession::Environment environment(const QString& settings) {
    // Entries are cut at their first '=' only, so "XMODIFIERS=@im=fcitx" stores "@im=fcitx" under
    // XMODIFIERS. Spaces separate entries, so a value cannot contain one. If a name comes twice,
    // the later value replaces the earlier.
    QMap<QByteArray, QByteArray> vars;
    for (const QString& s : settings.split(u' ', Qt::SkipEmptyParts))
        vars.insert(s.section(u'=', 0, 0).toLatin1(), s.section(u'=', 1).toLatin1());
    // The map is captured by copy, so the returned function stays valid after this call ends. A
    // name not in the map gives a null QByteArray, as qgetenv() does for an unset variable.
    return [vars](const char* name) { return vars.value(name); };
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT
private slots:
    // An empty expected platform means that no choice is made for the user. Either sign of Wayland
    // is enough for "xcb;wayland", unless QT_QPA_PLATFORM already has a value.
    void platformChoice_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("X session") << "DISPLAY=:0 XDG_SESSION_TYPE=x11" << QByteArray();
        QTest::newRow("nothing known") << "" << QByteArray();
        QTest::newRow("Wayland display")
            << "WAYLAND_DISPLAY=wayland-0 DISPLAY=:0" << QByteArray("xcb;wayland");
        QTest::newRow("Wayland session type")
            << "XDG_SESSION_TYPE=wayland" << QByteArray("xcb;wayland");
        QTest::newRow("user chose native")
            << "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland" << QByteArray();
        QTest::newRow("user chose xcb")
            << "XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=xcb" << QByteArray();
        // A variable set to nothing counts as unset. Here that leaves the choice open; in the next
        // row an empty WAYLAND_DISPLAY is no sign of Wayland.
        QTest::newRow("empty choice is none")
            << "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=" << QByteArray("xcb;wayland");
        QTest::newRow("empty Wayland display")
            << "WAYLAND_DISPLAY= XDG_SESSION_TYPE=x11" << QByteArray();
    }
    void platformChoice() {
        QFETCH(QString, env);
        QFETCH(QByteArray, platform);
        QCOMPARE(DesktopSession::PlatformChoice(environment(env)), platform);
    }

    // The names are tried in order, XMODIFIERS before GTK_IM_MODULE, and one is taken only if
    // `plugins` has a key for it. An empty module means nothing is chosen.
    void inputMethodChoice_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("plugins");
        QTest::addColumn<QByteArray>("module");
        const QStringList all{"compose", "xim", "fcitx", "fcitx5", "ibus"};
        const QStringList noFcitx{"compose", "xim", "ibus"};
        QTest::newRow("fcitx named for X") << "XMODIFIERS=@im=fcitx" << all << QByteArray("fcitx");
        // Both fcitx and fcitx5 lead to the module name "fcitx".
        QTest::newRow("fcitx5 named for X")
            << "XMODIFIERS=@im=fcitx5" << all << QByteArray("fcitx");
        QTest::newRow("ibus named for X") << "XMODIFIERS=@im=ibus" << all << QByteArray("ibus");
        QTest::newRow("other modifiers too")
            << "XMODIFIERS=@locale=ja@im=ibus" << all << QByteArray("ibus");
        QTest::newRow("named for GTK") << "GTK_IM_MODULE=fcitx" << all << QByteArray("fcitx");
        // "xim" is passed over although `all` contains it, and the next entry of the list, "ibus",
        // is taken.
        QTest::newRow("GTK list") << "GTK_IM_MODULE=xim:ibus" << all << QByteArray("ibus");
        QTest::newRow("X before GTK")
            << "XMODIFIERS=@im=ibus GTK_IM_MODULE=fcitx" << all << QByteArray("ibus");
        QTest::newRow("no plugin for X's, GTK's has")
            << "XMODIFIERS=@im=fcitx GTK_IM_MODULE=ibus" << noFcitx << QByteArray("ibus");
        QTest::newRow("no plugin") << "XMODIFIERS=@im=fcitx" << noFcitx << QByteArray();
        // Keys are matched without regard to case, and the result is in lower case: "IBus" gives
        // "ibus".
        QTest::newRow("plugin key in capitals")
            << "XMODIFIERS=@im=ibus" << QStringList{"IBus"} << QByteArray("ibus");
        // With QT_IM_MODULE set the answer is empty, even where XMODIFIERS names a method that has
        // a plugin.
        QTest::newRow("user chose")
            << "QT_IM_MODULE=ibus XMODIFIERS=@im=fcitx" << all << QByteArray();
        QTest::newRow("user chose none")
            << "QT_IM_MODULE=none XMODIFIERS=@im=fcitx" << all << QByteArray();
        QTest::newRow("a method with no toolkit plugin")
            << "XMODIFIERS=@im=kinput2" << all << QByteArray();
        QTest::newRow("xim is not taken for a method")
            << "XMODIFIERS=@im=xim GTK_IM_MODULE=xim" << all << QByteArray();
        QTest::newRow("nothing named") << "" << all << QByteArray();
    }
    void inputMethodChoice() {
        QFETCH(QString, env);
        QFETCH(QStringList, plugins);
        QFETCH(QByteArray, module);
        // The plugin keys are passed as a function, not a list, so a row can stand in for whatever
        // is installed.
        QCOMPARE(DesktopSession::InputMethodChoice(environment(env), [&] { return plugins; }),
                 module);
    }

    void installedPluginsAreFound() {
        // scripts/setup.sh installs the fcitx5 frontend; the other two come
        // with the toolkit.
        const QStringList keys = DesktopSession::InputContextKeys();
        // Other keys may be present too; these three must be. The key itself is the failure
        // message, so a failing run names the missing plugin.
        for (const char* key : {"compose", "ibus", "fcitx"})
            QVERIFY2(keys.contains(QLatin1String(key)), key);
    }

    // Each row gives the full argument list expected and the value QT_IM_MODULE must have in the
    // process afterwards.
    void qtArguments_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("imModule");
        QTest::newRow("X session")
            << "XDG_SESSION_TYPE=x11" << QStringList{"pirum"} << QByteArray();
        QTest::newRow("Wayland session, fcitx")
            << "WAYLAND_DISPLAY=wayland-0 XMODIFIERS=@im=fcitx"
            << QStringList{"pirum", "-platform", "xcb;wayland"} << QByteArray("fcitx");
        // The user's platform suppresses "-platform", and QT_IM_MODULE keeps "ibus" although
        // XMODIFIERS names fcitx.
        QTest::newRow("user's choices") << "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland "
                                           "QT_IM_MODULE=ibus XMODIFIERS=@im=fcitx"
                                        << QStringList{"pirum"} << QByteArray("ibus");
    }
    // Unlike the choice tests above, this one works on the real process environment, because
    // QtArguments takes no environment function.
    void qtArguments() {
        QFETCH(QString, env);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, imModule);
        // Clears what the test machine's own desktop or the previous row has set, so that only the
        // row's variables count.
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
                                 "QT_IM_MODULE", "XMODIFIERS", "GTK_IM_MODULE"})
            qunsetenv(name);
        for (const QString& s : env.split(u' ', Qt::SkipEmptyParts))
            qputenv(s.section(u'=', 0, 0).toLatin1(), s.section(u'=', 1).toLatin1());
        // Declared before `qt`, so the program name outlives the object that was given it.
        char program[] = "pirum";
        DesktopSession::QtArguments qt(program);
        QStringList got;
        for (int i = 0; i < qt.argc(); ++i)
            got << QString::fromLatin1(qt.argv()[i]);
        QCOMPARE(got, arguments);
        // argv must end in a null pointer, as it does for main().
        QCOMPARE(qt.argv()[qt.argc()], nullptr);
        // An unset variable reads as a null QByteArray, which compares equal to the empty one in
        // the first row.
        QCOMPARE(qgetenv("QT_IM_MODULE"), imModule);
        // The platform is the toolkit's argument, never inherited by children.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), env.contains("QT_QPA_PLATFORM") ? "wayland" : "");
    }

    // A usable token has 1 to 255 bytes, with no blanks, control characters or bytes outside
    // ASCII. The 255 and 256 byte rows lie on either side of the limit.
    void activationTokens_data() {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("usable");
        QTest::newRow("startup id") << QByteArray("gnome-shell/Pirum/2261-5-host_TIME1234") << true;
        QTest::newRow("uuid") << QByteArray("3f1e9a52-7c1d-4a8e-9e0b-2b7d5f3c9a10") << true;
        QTest::newRow("longest") << QByteArray(255, 'a') << true;
        QTest::newRow("too long") << QByteArray(256, 'a') << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray("a b") << false;
        QTest::newRow("line break") << QByteArray("a\nquery") << false;
        QTest::newRow("control") << QByteArray("a\x01") << false;
        QTest::newRow("not ASCII") << QByteArray("\xe5\xb1\xb1") << false;
    }
    void activationTokens() {
        QFETCH(QByteArray, token);
        QFETCH(bool, usable);
        QCOMPARE(DesktopSession::IsActivationToken(token), usable);
    }
};

// No application object is created, so everything tested here has to work before one exists, as
// arguments meant for its constructor must.
QTEST_APPLESS_MAIN(DesktopSessionTest)
#include "test_desktopsession.moc"
