// Settings files in UTF-16 or UTF-8 with a byte-order mark: read in their
// encoding, written back in it, every line the save leaves alone byte for
// byte. The files are made by iconv from hand-written text.
#include "Platform/Profile/TIniFile.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// `text` in `encoding`, by iconv.
QByteArray iconvTo(const char* encoding, const QString& text) {
    return iconv(text.toUtf8(), "UTF-8", encoding);
}

// A file as a user's editor would leave it: a comment, blanks around names
// and values, a tab, an empty line, one LF-only line end, no line end at the
// last line, and characters Windows-932 has not (𠮷, 😀) or gives back as
// others (¥ as "\", 〜 as ～).
const char* const userFile = "; 懸賞メモ。メモ帳で保存\r\n"
                             "[名前]\r\n"
                             "JPName.Count = 2\r\n"
                             "JPName.0=𠮷野 太郎\r\n"
                             "  JPName.1 =  山田花子  \n"
                             "[住所]\r\n"
                             "\r\n"
                             "Address.0=東京都千代田区1-1 ¥100 〜 😀\r\n"
                             "\tLocal.0=千代田区\r\n"
                             "[Etc]\r\n"
                             "Etc.0=メモ";

struct Encoding {
    const char* name;
    const char* iconvName;
    QByteArray mark;
};

// A file in UTF-16 without a mark is told by its section headers.
const Encoding encodings[] = {
    {"UTF-16LE", "UTF-16LE", "\xFF\xFE"},        {"UTF-16BE", "UTF-16BE", "\xFE\xFF"},
    {"UTF-8", "UTF-8", "\xEF\xBB\xBF"},          {"UTF-16LE without a mark", "UTF-16LE", ""},
    {"UTF-16BE without a mark", "UTF-16BE", ""},
};

QByteArray inEncoding(const Encoding& e, const QString& text) {
    return e.mark + iconvTo(e.iconvName, text);
}

AnsiString cp932(const QString& text) {
    return iconvTo("CP932", text);
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

class IniFileEncodingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static AnsiString pathBytes(const QString& p) { return QFile::encodeName(p); }

private slots:
    // Read, change one value, save: the original's bytes with only that
    // value changed, in the original encoding.
    void changeOneValue_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // written
        QTest::addColumn<QString>("after"); // the file afterwards, by hand
        const QString file = u(userFile);
        for (int e = 0; e < int(std::size(encodings)); ++e) {
            const char* name = encodings[e].name;
            QTest::addRow("%s: a value Windows-932 can hold", name)
                << e << u("Etc") << u("Etc.0") << u("メモ２")
                << QString(file).replace(u("Etc.0=メモ"), u("Etc.0=メモ２"));
            QTest::addRow("%s: a value with 𠮷 and an emoji", name)
                << e << u("名前") << u("jpname.0") << u("吉田 𠮷子 😀")
                << QString(file).replace(u("JPName.0=𠮷野 太郎"), u("JPName.0=吉田 𠮷子 😀"));
            QTest::addRow("%s: a new key in a section with blanks", name)
                << e << u("名前") << u("JPName.2") << u("〜¥")
                << QString(file).replace(u("山田花子  \n"), u("山田花子  \nJPName.2=〜¥\r\n"));
            QTest::addRow("%s: a new section at the end", name)
                << e << u("見本") << u("キー") << u("値") << file + u("\r\n[見本]\r\nキー=値\r\n");
        }
    }
    void changeOneValue() {
        QFETCH(int, encoding);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, after);
        const Encoding& e = encodings[encoding];
        const QString p = path("change.ini");
        writeFile(p, inEncoding(e, u(userFile)));
        TIniFile ini(pathBytes(p));
        QVERIFY(ini.Unicode());
        // What the rows would show: the text as written by hand.
        QCOMPARE(ini.ReadString(cp932(u("名前")), "JPName.1", {}), cp932(u("山田花子")));
        QCOMPARE(ini.ReadString(cp932(u("住所")), "Local.0", {}), cp932(u("千代田区")));
        QCOMPARE(Cp932::decode(ini.ReadString(cp932(u("名前")), "JPName.0", {})), u("𠮷野 太郎"));
        QCOMPARE(Cp932::decode(ini.ReadString(cp932(u("住所")), "Address.0", {})),
                 u("東京都千代田区1-1 ¥100 〜 😀"));
        // A value written back as it was read changes nothing.
        ini.WriteString(cp932(u("住所")), "Address.0",
                        ini.ReadString(cp932(u("住所")), "Address.0", {}));
        QCOMPARE(readFile(p), inEncoding(e, u(userFile)));

        ini.WriteString(cp932(section), cp932(key), Cp932::encodeCarrying(value));
        QCOMPARE(readFile(p), inEncoding(e, after));
        // And a fresh reader finds it.
        TIniFile again(pathBytes(p));
        QCOMPARE(Cp932::decode(again.ReadString(cp932(section), cp932(key), {})), value);
    }

    // A history moved from key to key (a pick brings an older value to the
    // front) keeps every character: in the file, the values change places.
    void valuesMovedBetweenKeysKeepEveryCharacter() {
        for (const Encoding& e : encodings) {
            const QString p = path("move.ini");
            writeFile(p, inEncoding(e, u(userFile)));
            TIniFile ini(pathBytes(p));
            const AnsiString section = cp932(u("名前"));
            const AnsiString first = ini.ReadString(section, "JPName.0", {});
            const AnsiString second = ini.ReadString(section, "JPName.1", {});
            ini.BeginUpdate();
            ini.WriteString(section, "JPName.0", second);
            ini.WriteString(section, "JPName.1", first);
            ini.EndUpdate();
            QCOMPARE(readFile(p),
                     inEncoding(
                         e, QString(u(userFile))
                                .replace(u("JPName.0=𠮷野 太郎"), u("JPName.0=山田花子"))
                                .replace(u("  JPName.1 =  山田花子  "), u("JPName.1=𠮷野 太郎"))));
        }
    }

    // Files that are not all they say: read as well as can be, and every line
    // the save leaves alone stays as it was.
    void brokenFilesAreNeverMadeWorse_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("readKey");  // in [a]
        QTest::addColumn<QString>("readsAs");  // its value
        QTest::addColumn<QString>("writeKey"); // in [a]: the value read goes there
        QTest::addColumn<QByteArray>("after");
        const QByteArray le("\xFF\xFE");
        const QByteArray loneHigh("\x3D\xD8", 2); // U+D83D alone, little-endian
        QTest::newRow("UTF-16: an odd byte at the end")
            << le + iconvTo("UTF-16LE", u("[a]\r\nk=値\r\nv=1")) + "\x41" << u("k") << u("値")
            << u("n") << le + iconvTo("UTF-16LE", u("[a]\r\nk=値\r\nv=1\r\nn=値\r\n")) + "\x41";
        QTest::newRow("UTF-16: a lone surrogate")
            << le + iconvTo("UTF-16LE", u("[a]\r\nk=x")) + loneHigh +
                   iconvTo("UTF-16LE", u("y\r\nv=1\r\n"))
            << u("v") << u("1") << u("k") << le + iconvTo("UTF-16LE", u("[a]\r\nk=1\r\nv=1\r\n"));
        QTest::newRow("UTF-16: a lone surrogate moved")
            << le + iconvTo("UTF-16LE", u("[a]\r\nk=x")) + loneHigh +
                   iconvTo("UTF-16LE", u("y\r\nv=1\r\n"))
            << u("k") << u("x") + QChar(0xD83D) + u("y") << u("v")
            << le + iconvTo("UTF-16LE", u("[a]\r\nk=x")) + loneHigh +
                   iconvTo("UTF-16LE", u("y\r\nv=x")) + loneHigh + iconvTo("UTF-16LE", u("y\r\n"));
        // What an older save left: Windows-932 values in a UTF-8 file.
        const QByteArray mark("\xEF\xBB\xBF");
        QTest::newRow("UTF-8 with Windows-932 lines")
            << mark + "[a]\r\n" + cp932(u("j=山田\r\n")) + u("u=太郎\r\n").toUtf8() << u("j")
            << u("山田") << u("u")
            << mark + "[a]\r\n" + cp932(u("j=山田\r\n")) + u("u=山田\r\n").toUtf8();
        QTest::newRow("UTF-8 with a Windows-932 line changed")
            << mark + "[a]\r\n" + cp932(u("j=山田\r\n")) + u("u=太郎\r\n").toUtf8() << u("u")
            << u("太郎") << u("j") << mark + u("[a]\r\nj=太郎\r\nu=太郎\r\n").toUtf8();
        QTest::newRow("UTF-8 with bytes that are neither")
            << mark + "[a]\r\nx=\xFF\xFE z\r\nk=1\r\nt=\xE5\xB1" << u("k") << u("1") << u("n")
            << mark + "[a]\r\nx=\xFF\xFE z\r\nk=1\r\nt=\xE5\xB1\r\nn=1\r\n";
    }
    void brokenFilesAreNeverMadeWorse() {
        QFETCH(QByteArray, before);
        QFETCH(QString, readKey);
        QFETCH(QString, readsAs);
        QFETCH(QString, writeKey);
        QFETCH(QByteArray, after);
        const QString p = path("broken.ini");
        writeFile(p, before);
        TIniFile ini(pathBytes(p));
        const AnsiString value = ini.ReadString("a", readKey.toLatin1(), {});
        QCOMPARE(Cp932::decode(value), readsAs);
        ini.WriteString("a", writeKey.toLatin1(), value);
        QCOMPARE(readFile(p), after);
    }

    // A Unicode file holds text, names too: a section or key with bytes that
    // form no character (U+FFFD in the file), or with a character in another
    // of its Windows-932 codes, is found again by the name it was written
    // with, in the live store and in a fresh one.
    void namesAreFoundAsTheFileHoldsThem_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("after"); // once the key is written "5"
        const QByteArray mark("\xEF\xBB\xBF");
        const QByteArray le("\xFF\xFE");
        QTest::newRow("UTF-8: a key of a byte that forms none")
            << mark + "[a]\r\n"
            << QByteArray("a") << QByteArray("\xFF") << mark + "[a]\r\n\xEF\xBF\xBD=5\r\n";
        // 0xEF 0xBB is a code Windows-932 leaves unassigned: U+FFFD, then two
        // half-width katakana.
        QTest::newRow("UTF-8: a section of the mark's bytes")
            << mark + "[a]\r\n"
            << QByteArray("\xEF\xBB\xBF") << QByteArray("k")
            << mark + "[a]\r\n[\xEF\xBF\xBD\xEF\xBD\xBB\xEF\xBD\xBF]\r\nk=5\r\n";
        QTest::newRow("UTF-8: a list's count in a section with a lead byte and no second byte")
            << mark + "[a]\n"
            << QByteArray("\x0E\xF0\x01") << QByteArray("L.Count")
            << mark + "[a]\n[\x0E\xEF\xBF\xBD\x01]\nL.Count=5\n";
        QTest::newRow("UTF-8: a key in a NEC-selected code")
            << mark + "[a]\r\n"
            << QByteArray("a") << QByteArray("\xED\x40")
            << mark + "[a]\r\n" + iconv("\xED\x40", "CP932", "UTF-8") + "=5\r\n";
        QTest::newRow("UTF-8: a Windows-932 line whose key forms none")
            << mark + "[a]\r\n\xFF=1\r\n"
            << QByteArray("a") << QByteArray("\xFF") << mark + "[a]\r\n\xEF\xBF\xBD=5\r\n";
        QTest::newRow("UTF-8: a key of a lone surrogate")
            << mark + "[a]\r\n"
            << QByteArray("a") << Cp932::encodeCarrying(QString(QChar(0xD83D)))
            << mark + "[a]\r\n\xEF\xBF\xBD=5\r\n";
        QTest::newRow("UTF-16LE: a key of a byte that forms none")
            << le + iconvTo("UTF-16LE", u("[a]\r\n")) << QByteArray("a") << QByteArray("\xFF")
            << le + iconvTo("UTF-16LE", u("[a]\r\n\uFFFD=5\r\n"));
    }
    void namesAreFoundAsTheFileHoldsThem() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, after);
        const QString p = path("names.ini");
        writeFile(p, before);
        TIniFile ini(pathBytes(p));
        QVERIFY(ini.Unicode());
        ini.WriteInteger(section, key, 5);
        QCOMPARE(readFile(p), after);
        QCOMPARE(ini.ReadInteger(section, key, -1), 5);
        TIniFile fresh(pathBytes(p));
        QCOMPARE(fresh.ReadInteger(section, key, -1), 5);
        // Taken out by the same name.
        ini.DeleteKey(section, key);
        QCOMPARE(ini.ReadInteger(section, key, -1), -1);
        TIniFile afterDelete(pathBytes(p));
        QCOMPARE(afterDelete.ReadInteger(section, key, -1), -1);
    }

    // A Windows-932 line in a UTF-8 file keeps its bytes through saves that
    // change the lines around it, until it is changed itself; one that reads
    // as a UTF-8 line of the file does cannot be told from it and goes UTF-8.
    void windows932LinesKeepTheirBytesUntilChanged() {
        const QByteArray mark("\xEF\xBB\xBF");
        const QByteArray kept = cp932(u("x=鈴木\r\n"));
        const QString p = path("kept.ini");
        writeFile(p, mark + "[a]\r\n" + cp932(u("j=山田\r\n")) + "[b]\r\n" +
                         u("j=山田\r\n").toUtf8() + kept);
        TIniFile ini(pathBytes(p));
        QCOMPARE(ini.ReadString("b", "x", {}), cp932(u("鈴木")));
        ini.WriteString("a", "k", "1");
        const QByteArray start = mark + u("[a]\r\nj=山田\r\nk=1\r\n[b]\r\nj=山田\r\n").toUtf8();
        QCOMPARE(readFile(p), start + kept);
        ini.WriteString("b", "k", "2");
        QCOMPARE(readFile(p), start + kept + "k=2\r\n");
        ini.WriteString("b", "x", cp932(u("佐藤")));
        QCOMPARE(readFile(p), start + u("x=佐藤\r\nk=2\r\n").toUtf8());
    }

    // A Unicode file holds text: bytes that form none are written as U+FFFD,
    // a character in another of its Windows-932 codes as that character, and
    // the live store reads what a fresh one reads from the file.
    void unicodeFileHoldsText() {
        const QByteArray nec("\xED\x40"); // a character's NEC-selected code
        const QString necText = QString::fromUtf8(iconv(nec, "CP932", "UTF-8"));
        for (const Encoding& e : encodings) {
            const QString p = path("text.ini");
            writeFile(p, inEncoding(e, u("[a]\r\n")));
            TIniFile ini(pathBytes(p));
            ini.BeginUpdate();
            ini.WriteString("a", "k", "\x80z");
            ini.WriteString("a", "n", nec);
            ini.EndUpdate();
            QCOMPARE(readFile(p), inEncoding(e, u("[a]\r\nk=\uFFFDz\r\nn=") + necText + "\r\n"));
            TIniFile fresh(pathBytes(p));
            for (const char* key : {"k", "n"})
                QCOMPARE(ini.ReadString("a", key, {}), fresh.ReadString("a", key, {}));
            QCOMPARE(ini.ReadString("a", "n", {}), cp932(necText));
        }
    }

    // UTF-8 cannot hold a lone surrogate: it is written as U+FFFD (not as
    // "?"), and the live store reads what the file says.
    void utf8HoldsNoLoneSurrogate() {
        const QByteArray mark("\xEF\xBB\xBF");
        const QString p = path("lone.ini");
        writeFile(p, mark + "[a]\r\n");
        TIniFile ini(pathBytes(p));
        QString lone(QChar(0xD83D));
        ini.WriteString("a", "k", Cp932::encodeCarrying(lone + u("x")));
        QCOMPARE(readFile(p), mark + "[a]\r\nk=\xEF\xBF\xBDx\r\n");
        const AnsiString held = Cp932::encodeCarrying(u("\uFFFDx"));
        QCOMPARE(ini.ReadString("a", "k", {}), held);
        TIniFile fresh(pathBytes(p));
        QCOMPARE(fresh.ReadString("a", "k", {}), held);
    }

    // Without a mark, a file is told by its first section header: UTF-16
    // where its ASCII characters have NUL bytes beside them (written back
    // without a mark), else Windows-932, NUL bytes in a value or before the
    // header or not.
    void unmarkedFileIsToldByItsHeader_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QString>("value");    // of [a] k
        QTest::addColumn<QByteArray>("after"); // once [a] n=値 is written
        QTest::newRow("UTF-16LE after a comment")
            << iconvTo("UTF-16LE", u("; メモ\r\n[a]\r\nk=𠮷\r\n")) << true << u("𠮷")
            << iconvTo("UTF-16LE", u("; メモ\r\n[a]\r\nk=𠮷\r\nn=値\r\n"));
        QTest::newRow("UTF-16BE with blanks before the header, no last line end")
            << iconvTo("UTF-16BE", u(" \t[a]\nk=x")) << true << u("x")
            << iconvTo("UTF-16BE", u(" \t[a]\nk=x\nn=値\n"));
        QTest::newRow("UTF-16LE with a Japanese section first")
            << iconvTo("UTF-16LE", u("[名前]\r\nj=1\r\n[a]\r\nk=y\r\n")) << true << u("y")
            << iconvTo("UTF-16LE", u("[名前]\r\nj=1\r\n[a]\r\nk=y\r\nn=値\r\n"));
        const QByteArray nulValue = cp932(u("[a]\r\nk=山田")) + QByteArray("\0x\r\n", 4);
        QTest::newRow("Windows-932 with a NUL in a value")
            << nulValue << false << u("山田") + QChar(0) + QChar(u'x')
            << nulValue + cp932(u("n=値\r\n"));
        const QByteArray nulsFirst = QByteArray("\0\0\r\n[a]\r\nk=1\r\n", 14);
        QTest::newRow("Windows-932 after NUL bytes")
            << nulsFirst << false << u("1") << nulsFirst + cp932(u("n=値\r\n"));
    }
    void unmarkedFileIsToldByItsHeader() {
        QFETCH(QByteArray, before);
        QFETCH(bool, unicode);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString p = path("unmarked.ini");
        writeFile(p, before);
        TIniFile ini(pathBytes(p));
        QCOMPARE(ini.ReadProblem(), QString());
        QCOMPARE(ini.Unicode(), unicode);
        QCOMPARE(Cp932::decode(ini.ReadString("a", "k", {})), value);
        ini.WriteString("a", "n", cp932(u("値")));
        QCOMPARE(readFile(p), after);
    }

    // NUL bytes and no section header that either reading finds: said at the
    // start, and never written over in some encoding, until the user agrees
    // to replace the file.
    void unmarkedFileThatCannotBeTold_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("UTF-16LE without a section")
            << iconvTo("UTF-16LE", u("JPName.0=山田\r\nJPName.1=花子\r\n"));
        QTest::newRow("UTF-16BE a byte out of step")
            << "x" + iconvTo("UTF-16BE", u("[a]\r\nk=v\r\n"));
        QTest::newRow("NUL bytes only") << QByteArray(4096, '\0');
        // Not UTF-16BE: its "[" has no NUL before it.
        QTest::newRow("a Windows-932 header with a NUL, after a line end at the start")
            << QByteArray("\n[\0]\nk=1\n", 9);
    }
    void unmarkedFileThatCannotBeTold() {
        QFETCH(QByteArray, before);
        const QString p = path("untold.ini");
        writeFile(p, before);
        const ino_t inode = lstatOf(p).st_ino;
        TIniFile ini(pathBytes(p));
        QCOMPARE(ini.ReadProblem(),
                 QChar(0x2068) + p + u("\u2069 を読み込めません: 文字コードがわかりません"));
        QVERIFY(!ini.Unicode());
        QCOMPARE(ini.ReadString("a", "k", "none"), QByteArray("none"));
        try {
            ini.WriteString("a", "k", "1");
            QFAIL("written");
        } catch (const EIniWriteError& e) {
            QVERIFY(e.UnreadFile());
            QCOMPARE(e.Reason(), u("起動時に読み込めなかったファイルです"));
        }
        QCOMPARE(readFile(p), before);
        QCOMPARE(lstatOf(p).st_ino, inode);
        // Replaced, never added to, once the user agrees.
        ini.AllowOverwrite();
        ini.WriteString("a", "k", "1");
        QCOMPARE(readFile(p), QByteArray("[a]\r\nk=1\r\n"));
    }

    // Without a mark nothing changes: Windows-932, as ever.
    void withoutAMarkTheFileIsWindows932() {
        const QString p = path("plain.ini");
        const QByteArray before = cp932(u("[名前]\r\nJPName.0=山田\r\n")) + "x=\xFF\xFE\r\n";
        writeFile(p, before);
        TIniFile ini(pathBytes(p));
        QVERIFY(!ini.Unicode());
        QCOMPARE(ini.ReadString(cp932(u("名前")), "JPName.0", {}), cp932(u("山田")));
        ini.WriteString(cp932(u("名前")), "JPName.1", cp932(u("花子")));
        QCOMPARE(readFile(p), before + cp932(u("JPName.1=花子\r\n")));
        TIniFile none(pathBytes(path("absent.ini")));
        QVERIFY(!none.Unicode());
    }
};

QTEST_GUILESS_MAIN(IniFileEncodingTest)
#include "test_inifile_encoding.moc"
