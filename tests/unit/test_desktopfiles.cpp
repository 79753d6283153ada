// What a desktop finds of an installed copy: the launcher, the AppStream
// metainfo, the icons and the licence, checked where `cmake --install` puts
// them, with the validators the desktops' own tools use.
#include "Platform/Vcl/TApplication.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <QImage>
#include <QXmlStreamReader>

namespace {

// The [Desktop Entry] group of a launcher, key by key.
QMap<QString, QString> desktopEntry(const QString& path) {
    QFile f(path);
    QMap<QString, QString> keys;
    // A launcher that cannot be opened gives an empty map. Every key looked up in it then reads as
    // an empty string, so the tests fail at their comparisons.
    if (!f.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // A group holds until the next header, so keys of later groups never mix with those of
            // the main one, even where they share names such as Name or Exec.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Splits at the first equals sign only, so a value may hold more of them:
        // "StartupWMClass=pirum" has it at 14 and gives the key before it and "pirum" after it.
        // Blank lines (-1) and lines without a key (0) are dropped. When a key is repeated, the
        // last one wins.
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// A metainfo file flattened: the text of each element by its path
// ("component/releases/release"), a language variant as "path[lang]", and
// attributes as "path@name". Repeated elements run together.
QMap<QString, QString> metainfo(const QString& path) {
    QFile f(path);
    QMap<QString, QString> found;
    if (!f.open(QIODevice::ReadOnly)) return found;
    QXmlStreamReader xml(&f);
    // Names of the elements open at this point, outermost first; joined with slashes they are the
    // path of the current element.
    QStringList stack;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The language becomes part of the path, so a translation does not run into the
            // untranslated text: a summary marked "ja" inside component lands under
            // "component/summary[ja]".
            const QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
            stack << xml.name().toString() + (lang.isEmpty() ? QString() : u'[' + lang + u']');
            for (const QXmlStreamAttribute& a : xml.attributes())
                found.insert(stack.join(u'/') + u'@' + a.qualifiedName().toString(),
                             a.value().toString());
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // The reader may hand over one element's text in several pieces, hence the appending.
            // An element without text gets no entry here and shows only through its attributes.
            found[stack.join(u'/')] += xml.text().toString().trimmed();
        } else if (xml.isEndElement()) {
            stack.removeLast();
        }
    }
    // A parse error also ends the loop above, so whatever was read before it is still in the map.
    // A file that cannot be opened leaves no such entry, only an empty map.
    if (xml.hasError()) found.insert(QStringLiteral("error"), xml.errorString());
    return found;
}

// Both paths are relative to the install prefix; installed() makes them absolute.
const QString kDesktop = QStringLiteral("share/applications/pirum.desktop");
const QString kMetainfo = QStringLiteral("share/metainfo/io.github.pirum.pirum.metainfo.xml");

} // namespace

// All tests read one installation in a temporary folder, which is removed with this object.
// initTestCase fills it before any other test runs, and Qt Test skips the rest when that fails.
class DesktopFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir prefix;

    QString installed(const QString& relative) const { return prefix.filePath(relative); }

private slots:
    void initTestCase() {
        QVERIFY(prefix.isValid());
        // cmake --install wants the build tree's top folder. It is taken from the program's own
        // path, so the program has to be built directly in that folder.
        const QString build = QFileInfo(QStringLiteral(PIRUM_BINARY)).absolutePath();
        const ToolResult r =
            runTool(QStringLiteral("cmake"), {QStringLiteral("--install"), build,
                                              QStringLiteral("--prefix"), prefix.path()});
        QVERIFY2(r.code == 0, qPrintable(r.output));
    }

    void launcherPassesItsValidator() {
        const ToolResult r =
            runTool(QStringLiteral("desktop-file-validate"), {installed(kDesktop)});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // The validator can report warnings and hints and still exit with zero, so its output has
        // to be empty as well.
        QVERIFY2(r.output.trimmed().isEmpty(), qPrintable(r.output)); // no warnings or hints
    }

    void metainfoPassesItsValidator() {
        // Without network access the validator does not try the links, and the result does not
        // depend on a connection.
        const ToolResult r = runTool(QStringLiteral("appstreamcli"),
                                     {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                      QStringLiteral("--pedantic"), installed(kMetainfo)});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // Only lines marked as warnings or errors count; the milder notes that the pedantic mode
        // adds may appear.
        QVERIFY2(!r.output.contains(QLatin1String("W:")) && !r.output.contains(QLatin1String("E:")),
                 qPrintable(r.output));
    }

    void launcherTexts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("name") << "Name"
                              << "Pirum";
        QTest::newRow("comment") << "Comment"
                                 << "懸賞支援ソフトウェア";
        QTest::newRow("comment in Japanese") << "Comment[ja]"
                                             << "懸賞支援ソフトウェア";
        QTest::newRow("not in a terminal") << "Terminal"
                                           << "false";
        // Qt names the window class after the application name "pirum".
        QTest::newRow("window class") << "StartupWMClass"
                                      << "pirum";
        QTest::newRow("one main window") << "X-GNOME-SingleWindow"
                                         << "true";
    }
    void launcherTexts() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A missing key reads as an empty string, which no row expects, so it fails here too.
        QCOMPARE(desktopEntry(installed(kDesktop)).value(key), value);
    }

    void launcherStartsTheInstalledProgram() {
        const auto entry = desktopEntry(installed(kDesktop));
        // The launcher starts the program by name from the PATH: it is the
        // program in the prefix's bin folder, runnable by everyone.
        const QFileInfo exe(
            installed(QStringLiteral("bin/") + entry.value(QStringLiteral("Exec"))));
        // Exec must be a bare program name: arguments after it would become part of the file name,
        // and a missing key would leave the bin folder itself, which is no file.
        QVERIFY2(exe.isFile(), qPrintable(exe.filePath()));
        // The bits for other users are checked, as the installing user owns the file. Mode 755
        // passes, 750 fails here and 757 fails at the write check.
        QVERIFY(exe.permissions().testFlag(QFile::ExeOther));
        QVERIFY(exe.permissions().testFlag(QFile::ReadOther));
        QVERIFY(!exe.permissions().testFlag(QFile::WriteOther));
        // Splitting at the semicolons makes Utility match as a whole category, not as part of a
        // longer name.
        QVERIFY(entry.value(QStringLiteral("Categories"))
                    .split(u';')
                    .contains(QStringLiteral("Utility")));
    }

    void iconAtEverySize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }
    void iconAtEverySize() {
        QFETCH(int, size);
        const QString name = desktopEntry(installed(kDesktop)).value(QStringLiteral("Icon"));
        QCOMPARE(name, QStringLiteral("pirum"));
        // The size fills both places of %1: 48 gives share/icons/hicolor/48x48/apps/pirum.png.
        const QString path =
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(name));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(size, size));
        // A round target: the corners show the desktop behind, the middle is
        // the green bullseye.
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
        // The sample lies a sixteenth of the size left of and below the centre, in whole pixels:
        // (7, 9) at size 16, (112, 144) at 256. Bounds on the channels instead of one exact colour
        // leave room for shades that differ between sizes.
        const QColor middle = image.pixelColor(size / 2 - size / 16, size / 2 + size / 16);
        QVERIFY2(middle.green() > 100 && middle.red() < 100 && middle.blue() < 100,
                 qPrintable(middle.name()));
    }

    void scalableIcon() {
        QFile svg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/pirum.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
        QCOMPARE(xml.attributes().value(QLatin1String("viewBox")).toString(),
                 QStringLiteral("0 0 32 32"));
        // The reader parses only as far as it is asked to, so damage after the root element shows
        // only once the whole file has been read.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    void metainfoDescribesThisRelease() {
        const auto m = metainfo(installed(kMetainfo));
        QVERIFY2(!m.contains(QStringLiteral("error")),
                 qPrintable(m.value(QStringLiteral("error"))));
        QCOMPARE(m.value(QStringLiteral("component@type")), QStringLiteral("desktop-application"));
        QCOMPARE(m.value(QStringLiteral("component/name")), QStringLiteral("Pirum"));
        QCOMPARE(m.value(QStringLiteral("component/summary[ja]")),
                 QStringLiteral("懸賞支援ソフトウェア"));
        QCOMPARE(m.value(QStringLiteral("component/project_license")), QStringLiteral("MIT"));
        QCOMPARE(m.value(QStringLiteral("component/releases/release@version")),
                 QStringLiteral(PIRUM_PRODUCT_VERSION));
        // Looks for the attribute, since an element without text has no entry of its own.
        QVERIFY(m.contains(QStringLiteral("component/content_rating@type")));
        // The launcher it names is the one installed.
        QCOMPARE(m.value(QStringLiteral("component/launchable@type")),
                 QStringLiteral("desktop-id"));
        // The launchable holds only the file name, so the folder is put before it to compare with
        // the path the other tests open.
        QCOMPARE(QStringLiteral("share/applications/") +
                     m.value(QStringLiteral("component/launchable")),
                 kDesktop);
        // The screenshot is the repository's own picture.
        const QUrl shot(m.value(QStringLiteral("component/screenshots/screenshot/image")));
        // The address is checked only by its form and is never fetched; the picture itself is
        // looked for in the source tree.
        QCOMPARE(shot.scheme(), QStringLiteral("https"));
        QVERIFY2(shot.path().endsWith(QLatin1String("/docs/screenshot.png")),
                 qPrintable(shot.toString()));
        QVERIFY(QFile::exists(QStringLiteral(PIRUM_SOURCE_DIR "/docs/screenshot.png")));
    }

    void licence() {
        QFile license(installed(QStringLiteral("share/doc/pirum/LICENSE")));
        QVERIFY(license.open(QIODevice::ReadOnly));
        const QByteArray text = license.readAll();
        QVERIFY(text.startsWith("MIT License\n"));
        QVERIFY(text.contains("Copyright (c) 2026 the Pirum developers\n"));
        // Debian's place for it.
        QFile copyright(installed(QStringLiteral("share/doc/pirum/copyright")));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        // Both installed copies must agree byte for byte.
        QCOMPARE(copyright.readAll(), text);
    }
};

// A core application is enough, as QImage reads and samples pictures without a display. The
// TApplication is created after it and destroyed before it. The exit code is the number of failed
// tests, so zero means success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    DesktopFilesTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_desktopfiles.moc"
