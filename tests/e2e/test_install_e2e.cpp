// An installed copy as a user meets it: `cmake --install` into a prefix whose
// program folder the user cannot write, the program started the way its
// launcher starts it, by an unprivileged user on a private X server; and the
// Debian package built from the same install rules.
#include "support/XSession.h"

#include "support/TestSupport.h"
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString buildFolder() {
    return QFileInfo(QStringLiteral(PIRUM_BINARY)).absolutePath();
}

QString desktopValue(const QString& desktopFile, const QString& key) {
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

QJsonObject jsonFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                       : QJsonObject();
}

// The extension id chromium gives an extension whose manifest holds `key`:
// the first 16 bytes of the SHA-256 of the key, each nibble a letter a-p.
QString chromiumId(const QString& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromBase64(key.toLatin1()), QCryptographicHash::Sha256)
            .left(16)
            .toHex();
    QString id;
    for (char c : hash)
        id += QChar(u'a' + QByteArray(1, c).toInt(nullptr, 16));
    return id;
}

// The nobody user of Debian: no home, no groups, no rights on our files.
constexpr uid_t kUser = 65534;

} // namespace

class InstallE2E : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString prefix, home, config, runtime;
    bool asRoot = ::geteuid() == 0;

    QString desktopFile() const {
        return prefix + QStringLiteral("/share/applications/pirum.desktop");
    }

    // Starts what the launcher's Exec line names, found through the PATH as
    // a desktop finds it, as the unprivileged user with a session of its own.
    QProcess* startInstalled(XSession& x, const QString& logRules = {}) {
        QProcessEnvironment env = x.env();
        if (!logRules.isEmpty()) env.insert(QStringLiteral("QT_LOGGING_RULES"), logRules);
        env.insert(QStringLiteral("PATH"),
                   prefix + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const QStringList exec = desktopValue(desktopFile(), QStringLiteral("Exec")).split(u' ');
        if (asRoot) {
            return x.start(QStringLiteral("setpriv"),
                           QStringList{QStringLiteral("--reuid=%1").arg(kUser),
                                       QStringLiteral("--regid=%1").arg(kUser),
                                       QStringLiteral("--clear-groups")} +
                               exec,
                           home, env);
        }
        // Not root: this user is unprivileged already.
        return x.start(QStringLiteral("env"), exec, home, env);
    }

    // Why a start failed: whether the program still runs, and what it said.
    static QByteArray describe(const XSession& x, QProcess* p) {
        QByteArray text = p->state() == QProcess::NotRunning
                              ? "the program ended with " + QByteArray::number(p->exitCode())
                              : QByteArray("the program runs");
        return text + "; it wrote: " + x.errorOutput(p);
    }

    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    static uint fileOwner(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uint(-1);
    }
    static uint fileMode(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    static uint processOwner(const QProcess* p) {
        return fileOwner(QStringLiteral("/proc/%1").arg(p->processId()));
    }

private slots:
    void initTestCase() {
        QVERIFY(root.isValid());
        QVERIFY(QFile::setPermissions(
            root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        prefix = root.filePath(QStringLiteral("usr"));
        const ToolResult r =
            runTool(QStringLiteral("cmake"), {QStringLiteral("--install"), buildFolder(),
                                              QStringLiteral("--prefix"), prefix});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // A system-wide install: nobody but root writes the program's folder.
        QVERIFY(QFile::setPermissions(prefix + QStringLiteral("/bin"),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

        // The user's own folders; no config folder yet, as on a first login.
        home = root.filePath(QStringLiteral("home"));
        runtime = root.filePath(QStringLiteral("run"));
        config = home + QStringLiteral("/.config");
        for (const QString& dir : {home, runtime}) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            if (asRoot) QCOMPARE(::chown(QFile::encodeName(dir).constData(), kUser, kUser), 0);
        }
    }

    void cleanupTestCase() {
        // Lets the temporary folder go also when the test does not run as root.
        QFile::setPermissions(prefix + QStringLiteral("/bin"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void windowClassIsTheLaunchers() {
        XSession x;
        QVERIFY2(x.ok(), "no X server");
        QProcess* p = startInstalled(x);
        const QString window = x.waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "no window: " + describe(x, p));
        if (asRoot) QCOMPARE(processOwner(p), uint(kUser));
        // WM_CLASS(STRING) = "instance", "class": desktops match the class
        // against the launcher's StartupWMClass.
        const QString wmClass = x.run(QStringLiteral("xprop"),
                                      {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
        const QStringList quoted = wmClass.split(u'"');
        QVERIFY2(quoted.size() >= 4, qPrintable(wmClass));
        QCOMPARE(quoted.at(3), desktopValue(desktopFile(), QStringLiteral("StartupWMClass")));
    }

    void installedCopyKeepsItsDataInTheUsersConfigFolder() {
        const QString value = QStringLiteral("Mihon Taro");
        // Started once the window manager has announced itself: it owns the
        // close key only then.
        XSession x(XSession::Options{.windowManager = true});
        QVERIFY2(x.ok(), "no X server");
        QProcess* first = startInstalled(x);
        QString window = x.waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "no window: " + describe(x, first));
        // Register a value in the first row, then close with the window
        // manager's close key.
        x.enterRow(window, 0, value);
        x.key(window, QStringLiteral("alt+F4"));
        QVERIFY2(first->waitForFinished(10000), "the window's close did not end the program");
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);

        // Personal data: the user's own file, readable by nobody else, and
        // nothing written beside the program.
        const QString ini = config + QStringLiteral("/Pirum.ini");
        QVERIFY2(QFile::exists(ini),
                 qPrintable(QDir(config).entryList(QDir::AllEntries | QDir::Hidden).join(u' ')));
        QCOMPARE(QString::number(fileMode(ini), 8), QStringLiteral("600"));
        if (asRoot) QCOMPARE(fileOwner(ini), uint(kUser));
        QCOMPARE(QDir(prefix + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("pirum"), QStringLiteral("pirum-browser-host")}));

        // The next start shows the value again: its label button copies it.
        QProcess* second = startInstalled(x);
        window = x.waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "no window at the second start: " + describe(x, second));
        const QString copied = x.copyRow(window, 0);
        QVERIFY2(copied == value, "copied \"" + copied.toUtf8() + "\"; " + describe(x, second) +
                                      "; the file holds: " + readAll(ini));
    }

    void installedCopyFindsItsPostalData() {
        XSession x;
        QVERIFY2(x.ok(), "no X server");
        QProcess* p = startInstalled(x);
        const QString window = x.waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "no window: " + describe(x, p));
        // A postal code and Enter in row 4; row 5's label copies the address.
        x.enterRow(window, 3, QStringLiteral("100-0001"));
        QCOMPARE(x.copyRow(window, 4), QStringLiteral("東京都千代田区千代田"));
        QVERIFY(QFile::exists(prefix + QStringLiteral("/share/pirum/postal-codes.dat")));
    }

    // The host beside the program and the extension unpacked, as a browser
    // loads it: every file its manifest names is there. An install into a
    // prefix of one's own writes nothing outside it (the browsers' system
    // folders are the package's).
    void browserExtensionAndHost() {
        const QString host = prefix + QStringLiteral("/bin/pirum-browser-host");
        QVERIFY(QFileInfo(host).isExecutable());
        QCOMPARE(QString::number(fileMode(host), 8), QStringLiteral("755"));
        const QString extension = prefix + QStringLiteral("/share/pirum/browser-extension");
        const QJsonObject m = jsonFile(extension + QStringLiteral("/manifest.json"));
        QCOMPARE(m["manifest_version"].toInt(), 3);
        QStringList named{m["background"]["service_worker"].toString()};
        for (const QJsonValue& v : m["background"]["scripts"].toArray())
            named << v.toString();
        for (const QString& f : named)
            QVERIFY2(QFileInfo::exists(extension + u'/' + f), qPrintable(f));
        QVERIFY(QFileInfo::exists(extension + QStringLiteral("/content.js")));
        QCOMPARE(
            QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("home"), QStringLiteral("run"), QStringLiteral("usr")}));
        QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/lib/mozilla")));
    }

    // The phone numbers' plan is no part of the start: its module, and the
    // library under it, are mapped at the first phone number, from the
    // installation's own folder.
    void installedCopyLoadsItsPhonePlanWhenFirstNeeded() {
        XSession x;
        QVERIFY2(x.ok(), "no X server");
        QProcess* p = startInstalled(x, QStringLiteral("pirum.desktop=true"));
        const QString window = x.waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "no window: " + describe(x, p));
        const QString maps = QStringLiteral("/proc/%1/maps").arg(p->processId());
        QVERIFY2(readAll(maps).contains("libQt6Widgets"), "the program's map is unreadable");
        QVERIFY2(!readAll(maps).contains("libphonenumber"), "mapped at start");
        QVERIFY2(!readAll(maps).contains("libpirumphoneplan"), "mapped at start");
        // The telephone row's first part, as the national plan groups it.
        x.clickBox(window, 10);
        x.type(window, QStringLiteral("0985123456"));
        x.setClipboard(QStringLiteral("before"));
        x.clickLabel(window, 10, 3);
        QVERIFY(!x.waitForMenu({window}).isEmpty());
        x.key(QString(), QStringLiteral("f 1"));
        QTRY_COMPARE_WITH_TIMEOUT(x.clipboard(), QStringLiteral("0985"), 5000);
        QVERIFY(readAll(maps).contains("libphonenumber"));
        const QByteArray said = x.errorOutput(p);
        QVERIFY2(said.contains("phone plan loaded from \"" + QFile::encodeName(prefix) + "/lib"),
                 said.constData());
    }

    void debianPackage() {
        QTemporaryDir out;
        // ctest runs after the build: the package is made from what is built.
        // With the makefile generator named, cpack would first build the whole
        // tree (its "preinstall" target), tests included; Ninja has no such
        // step and runs the same install script.
        const ToolResult r = runTool(
            QStringLiteral("cpack"),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             buildFolder() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path(),
             QStringLiteral("-D"), QStringLiteral("CPACK_CMAKE_GENERATOR=Ninja")});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        const QStringList debs =
            QDir(out.path()).entryList({QStringLiteral("pirum_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out.filePath(debs.first());

        auto field = [&](const char* name) {
            return runTool(QStringLiteral("dpkg-deb"),
                           {QStringLiteral("-f"), deb, QLatin1String(name)})
                .output.trimmed();
        };
        QCOMPARE(field("Package"), QStringLiteral("pirum"));
        QCOMPARE(field("Version"), QStringLiteral(PIRUM_PRODUCT_VERSION));
        QCOMPARE(field("Maintainer"), QStringLiteral("Pirum developers"));
        QStringList depends;
        for (const QString& d : field("Depends").split(u',', Qt::SkipEmptyParts))
            depends << d.trimmed().section(u' ', 0, 0);
        for (const char* needed : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libicu72",
                                   "fonts-ipafont-gothic", "qt6-translations-l10n"})
            QVERIFY2(depends.contains(QLatin1String(needed)), qPrintable(field("Depends")));
        // The single-instance socket is a plain Unix socket: no network library.
        QVERIFY2(!depends.contains(QStringLiteral("libqt6network6")), qPrintable(field("Depends")));
        // fcitx5 reaches the toolkit only through its frontend.
        QVERIFY2(field("Recommends").split(u',').contains(QStringLiteral("fcitx5-frontend-qt6")),
                 qPrintable(field("Recommends")));
        // Names written without a space are split by Debian's list of names, read at run time.
        QStringList recommends;
        for (const QString& each : field("Recommends").split(u',', Qt::SkipEmptyParts))
            recommends << each.trimmed();
        QVERIFY2(recommends.contains(QStringLiteral("mecab-ipadic")),
                 qPrintable(field("Recommends")));

        // Everything under /usr, owned by root, where the desktop looks.
        const QString contents =
            runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}).output;
        for (const char* path :
             {"./usr/bin/pirum", "./usr/bin/pirum-browser-host",
              "./usr/share/pirum/browser-extension/manifest.json",
              "./etc/chromium/native-messaging-hosts/io.github.pirum.fill.json",
              "./usr/lib/mozilla/native-messaging-hosts/io.github.pirum.fill.json",
              "./usr/share/applications/pirum.desktop",
              "./usr/share/metainfo/io.github.pirum.pirum.metainfo.xml",
              "./usr/share/icons/hicolor/scalable/apps/pirum.svg",
              "./usr/share/icons/hicolor/48x48/apps/pirum.png", "./usr/share/doc/pirum/copyright",
              "./usr/share/pirum/postal-codes.dat"})
            QVERIFY2(contents.contains(QLatin1String(path)), path);
        QVERIFY(contents.contains(QRegularExpression(
            QStringLiteral(R"( \./usr/lib/(\S+/)?pirum/libpirumphoneplan\.so\n)"))));
        for (const QString& line : contents.split(u'\n', Qt::SkipEmptyParts)) {
            QVERIFY2(line.section(u' ', 1, 1, QString::SectionSkipEmpty) ==
                         QLatin1String("root/root"),
                     qPrintable(line));
            const QString path = line.section(u' ', -1);
            QVERIFY2(path.startsWith(QLatin1String("./usr/")) || path == QLatin1String("./etc/") ||
                         path == QLatin1String("./etc/chromium/") ||
                         path.startsWith(QLatin1String("./etc/chromium/native-messaging-hosts/")),
                     qPrintable(line));
        }
        // The browsers' manifests name the installed host and answer the
        // installed extension only: chromium's by the id its key gives,
        // Firefox's by its gecko id.
        QTemporaryDir unpacked;
        QCOMPARE(
            runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()}).code,
            0);
        const QJsonObject extension = jsonFile(
            unpacked.filePath(QStringLiteral("usr/share/pirum/browser-extension/manifest.json")));
        const QJsonObject chromium = jsonFile(unpacked.filePath(
            QStringLiteral("etc/chromium/native-messaging-hosts/io.github.pirum.fill.json")));
        const QJsonObject firefox = jsonFile(unpacked.filePath(
            QStringLiteral("usr/lib/mozilla/native-messaging-hosts/io.github.pirum.fill.json")));
        for (const QJsonObject& m : {chromium, firefox}) {
            QCOMPARE(m["name"].toString(), QStringLiteral("io.github.pirum.fill"));
            QCOMPARE(m["path"].toString(), QStringLiteral("/usr/bin/pirum-browser-host"));
            QCOMPARE(m["type"].toString(), QStringLiteral("stdio"));
        }
        QCOMPARE(chromium["allowed_origins"].toArray(),
                 QJsonArray{QStringLiteral("chrome-extension://%1/")
                                .arg(chromiumId(extension["key"].toString()))});
        QCOMPARE(firefox["allowed_extensions"].toArray(),
                 QJsonArray{extension["browser_specific_settings"]["gecko"]["id"].toString()});
        // An administrator's edit of the chromium one survives an upgrade.
        QTemporaryDir control;
        QCOMPARE(
            runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, control.path()}).code,
            0);
        QVERIFY(readAll(control.filePath(QStringLiteral("conffiles")))
                    .split('\n')
                    .contains("/etc/chromium/native-messaging-hosts/io.github.pirum.fill.json"));
        QVERIFY(contents.contains(
            QRegularExpression(QStringLiteral("-rwxr-xr-x root/root .* ./usr/bin/pirum\n"))));
    }
};

QTEST_GUILESS_MAIN(InstallE2E)
#include "test_install_e2e.moc"
