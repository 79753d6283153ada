// Windows-932 text: the codec, the case-insensitive comparison, the title rule.
#include "Base/Isolated.h"
#include "Base/Text.h"
#include "Platform/Vcl/TApplication.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <stdexcept>

class TextTest : public QObject {
    Q_OBJECT
private slots:
    void codec_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The typed parameters turn literals into exactly the column types; a bare literal would
        // be streamed as a QString and not fit the bytes column.
        auto row = [](const char* name, const QString& t, const QByteArray& b) {
            QTest::newRow(name) << t << b;
        };
        row("ascii", QStringLiteral("abc-123"), "abc-123");
        // This row and the next share their bytes, so decoding can give back only one of the two
        // characters.
        row("wave dash U+301C", QString(QChar(0x301C)), "\x81\x60");
        row("fullwidth tilde U+FF5E", QString(QChar(0xFF5E)), "\x81\x60");
        row("minus U+2212", QString(QChar(0x2212)), "\x81\x7C");
        // The yen sign becomes the backslash byte, which decodes as a backslash.
        row("yen U+00A5", QString(QChar(0x00A5)), "\x5C");
        row("taka 髙", QStringLiteral("髙"), "\xFB\xFC");
        row("saki 﨑", QStringLiteral("﨑"), "\xFA\xB1");
        row("circled one", QStringLiteral("①"), "\x87\x40");
        row("halfwidth corner", QStringLiteral("｢"), "\xA2");
        row("ideographic space", QString(QChar(0x3000)), "\x81\x40");
        // The second bytes 0x69, 0x7D and 0x47 are also the ASCII codes of "i", "}" and "G", so a
        // byte's meaning depends on the one before it.
        row("kana", QStringLiteral("ナマエ"), "\x83\x69\x83\x7D\x83\x47");
    }
    void codec() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp932::encode(text).value_or("<none>"), bytes);
        // Decoding gives what Windows gives, so a few characters come back as
        // their Windows-932 twins.
        const QHash<QString, QString> twins{{QString(QChar(0x301C)), QString(QChar(0xFF5E))},
                                            {QString(QChar(0x2212)), QString(QChar(0xFF0D))},
                                            {QString(QChar(0x00A5)), QStringLiteral("\\")}};
        // Characters without a twin must come back as themselves, hence the text as its own
        // default.
        QCOMPARE(Cp932::decode(bytes), twins.value(text, text));
    }

    void unstorableIsRefusedNotReplaced() {
        QVERIFY(!Cp932::encode(QString::fromUcs4(U"\U00020BB7")));
        // One character that cannot be stored refuses the whole text, however good its neighbours
        // are.
        QVERIFY(!Cp932::encode(QStringLiteral("a") + QString::fromUcs4(U"\U00020BB7") + "b"));
        QVERIFY(!Cp932::encode(QString(QChar(0xD800)))); // lone surrogate
    }

    // Texts of a Unicode settings file: every character comes back as
    // itself, and what Windows-932 holds as itself is its Windows-932 form.
    void carriedTextsComeBackWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("windows932"); // of the text's first part, by hand
        QTest::newRow("kanji") << QStringLiteral("山田") << QByteArray("\x8E\x52\x93\x63");
        QTest::newRow("beyond the BMP") << QStringLiteral("𠮷野家") << QByteArray();
        QTest::newRow("emoji between") << QStringLiteral("a😀b") << QByteArray("a");
        QTest::newRow("yen, wave dash, minus")
            << QString::fromUtf8("x\u00A5\u301C\u2212") << QByteArray("x");
        QTest::newRow("lone surrogates")
            << QStringLiteral("k") + QChar(0xDC00) + QChar(0xD800) << QByteArray("k");
        QTest::newRow("hangul and corner brackets") << QStringLiteral("｢한｣") << QByteArray("\xA2");
        // A whole file's text is taken in pieces: a pair across a piece's
        // edge, and kanji over several pieces.
        QTest::newRow("a pair across a piece's edge")
            << QString(65535, u'a') + QStringLiteral("𠮷b")
            << QByteArray(65535, 'a') + "\x85\xFF\xC0\xC4\xC2\xDD\xD7"
                                        "b"; // one character carried
        QTest::newRow("kanji over several pieces")
            << QString(140000, QChar(0x5C71)) << QByteArray("\x8E\x52").repeated(140000);
    }
    void carriedTextsComeBackWhole() {
        QFETCH(QString, text);
        QFETCH(QByteArray, windows932);
        const AnsiString carried = Cp932::encodeCarrying(text);
        QCOMPARE(Cp932::decode(carried), text);
        QVERIFY(carried.startsWith(windows932));
    }

    // A carried character holds nothing the profile rules look at: no ASCII
    // (blanks, "=", "[", "]", quotes, line ends), no lead byte that would take
    // a byte after it, no fence mark.
    void carriedCharacterIsInertToTheProfileRules() {
        for (const QString& ch : {QStringLiteral("😀"), QStringLiteral("𠮷"), QStringLiteral("한"),
                                  QString(QChar(0xD800)), QString(QChar(0x00A5))}) {
            const AnsiString carried = Cp932::encodeCarrying(ch);
            QVERIFY(!carried.isEmpty());
            for (qsizetype i = 0; i < carried.size(); ++i) {
                const auto b = static_cast<unsigned char>(carried[i]);
                QVERIFY2(b >= 0x80, qPrintable(ch));
                QVERIFY2(b != 0xA2 && b != 0xA3, qPrintable(ch));
                if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                    // A lead byte only with its second byte inside the carried form.
                    QVERIFY2(i + 1 < carried.size(), qPrintable(ch));
                    QVERIFY2(static_cast<unsigned char>(carried[i + 1]) >= 0x80, qPrintable(ch));
                    ++i;
                }
            }
        }
    }

    // Bytes as Windows writes them are never taken for a carried character:
    // the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF are characters there
    // (U+0080, U+F8F0-U+F8F3), which iconv's CP932 does not know, and each
    // may be followed by half-width katakana.
    void windows932TextIsNeverReadAsCarried_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray kana = "\xC0\xC0\xC0\xC0\xC1"; // ﾀﾀﾀﾀﾁ
        for (const char* lone : {"\xFD", "\xFE", "\xFF", "\xA0", "\x80"})
            QTest::addRow("%02X then katakana", static_cast<unsigned char>(*lone))
                << QByteArray(lone) + kana;
        QTest::newRow("after a character") << QByteArray("\x88\x9F\xFD") + kana + "x";
    }
    void windows932TextIsNeverReadAsCarried() {
        QFETCH(QByteArray, bytes);
        // What iconv reads, with the one byte it does not know as U+FFFD.
        QString expected;
        for (qsizetype i = 0; i < bytes.size();) {
            const int n = Cp932::isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
            const QByteArray utf8 = iconv(bytes.mid(i, n), "CP932", "UTF-8");
            expected += utf8 == "<iconv failed>" ? QString(QChar(0xFFFD)) : QString::fromUtf8(utf8);
            i += n;
        }
        QCOMPARE(Cp932::decode(bytes), expected);
        QVERIFY(!sameTextIgnoringCase(bytes, Cp932::encodeCarrying(QString(QChar(1)))));
    }

    void invalidBytesDecodeWithoutFailing() {
        // 0x81 opens a two-byte character, and with the text ending there it becomes a single
        // replacement character.
        QCOMPARE(Cp932::decode(QByteArray("a\x81", 2)), QStringLiteral("a") + QChar(0xFFFD));
        // What 0x80 itself turns into is left open; the check is that the character after it is
        // not swallowed.
        QCOMPARE(Cp932::decode(QByteArray("\x80z", 2)).back(), QChar(u'z'));
    }

    // Case is ignored in every script that has it here, but width, kana type and trailing blanks
    // still separate texts.
    void caseInsensitiveCompare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("ascii") << "abc"
                               << "ABC" << true;
        QTest::newRow("fullwidth latin") << "ａｂｃ"
                                         << "ＡＢＣ" << true;
        QTest::newRow("greek") << "αβγ"
                               << "ΑΒΓ" << true;
        QTest::newRow("cyrillic") << "жизнь"
                                  << "ЖИЗНЬ" << true;
        QTest::newRow("width counts") << "abc"
                                      << "ａｂｃ" << false;
        QTest::newRow("kana type counts") << "なまえ"
                                          << "ナマエ" << false;
        QTest::newRow("halfwidth kana counts") << "ﾅﾏｴ"
                                               << "ナマエ" << false;
        QTest::newRow("different") << "abc"
                                   << "abd" << false;
        QTest::newRow("blanks count") << "abc "
                                      << "abc" << false;
    }
    void caseInsensitiveCompare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The dereference needs texts that can be encoded, so new rows must keep to characters of
        // Windows-932.
        QCOMPARE(sameTextIgnoringCase(*Cp932::encode(a), *Cp932::encode(b)), same);
    }

    void invalidBytesNeverEqualCharacters() {
        // Decoding could turn both bytes into the same substitute character, so comparing decoded
        // text alone might call them equal.
        QVERIFY(!sameTextIgnoringCase(QByteArray("\x80", 1), QByteArray("\x81", 1)));
        QVERIFY(!sameTextIgnoringCase(QByteArray("\x80", 1), "?"));
    }

    void title_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QString>("title");
        QTest::newRow("pirum") << QByteArray("/usr/bin/pirum") << "pirum";
        QTest::newRow("with extension") << QByteArray("/x/Pirum.EXE") << "Pirum";
        // The title ends at the first dot: my.app.exe gives "my", not "my.app".
        QTest::newRow("first dot") << QByteArray("/x/my.app.exe") << "my";
        // The first letter stays as it is and the rest is lowered, which is also why plain "pirum"
        // above gets no capital.
        QTest::newRow("upper") << QByteArray("/x/SAMPLE TOOL.EXE") << "Sample tool";
        QTest::newRow("utf-8") << QByteArray("/x/ピルム.bin") << "ピルム";
    }
    void title() {
        QFETCH(QByteArray, exe);
        QFETCH(QString, title);
        QCOMPARE(TApplication::TitleFor(exe), title);
    }

    // A full stop is added after a letter, Japanese ones included, but not after punctuation, and
    // an empty message stays empty.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("japanese") << "/a/Pirum.ini に書き込めません"
                                  << "/a/Pirum.ini に書き込めません.";
        QTest::newRow("ends with dot") << "Done."
                                       << "Done.";
        QTest::newRow("ends with comma") << "a,"
                                         << "a,";
        QTest::newRow("ends with letter") << "Registration Error"
                                          << "Registration Error.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorBoxText(message), shown);
    }

    // A library's failure that escapes an event handler: the box says what
    // happened in Japanese, the library's text after it, never that alone.
    void libraryFailureInTheErrorBox_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // The part in brackets is the exception's own what() text, whose wording for bad_alloc is
        // up to the standard library.
        QTest::newRow("out of memory") << 0 << "メモリが足りません (std::bad_alloc)";
        QTest::newRow("another library error") << 1 << "予期しないエラーが起きました (bad index)";
        // An Exception already carries a message for the user, so it is shown without an
        // introduction. It ends in a letter and gets the full stop, while the rows above end in a
        // bracket and do not.
        QTest::newRow("our own error") << 2 << "登録できません.";
    }
    void libraryFailureInTheErrorBox() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QStringList boxes;
        Application->SetErrorBox(
            [&](const QString& caption, const QString& text) { boxes << caption + u'|' + text; });
        // Guard catches what the lambda throws, passes it to the error box and reports false.
        const bool ran = Application->Guard([kind] {
            if (kind == 0) throw std::bad_alloc();
            if (kind == 1) throw std::out_of_range("bad index");
            throw Exception(QStringLiteral("登録できません"));
        });
        // Removed before the checks, since the handler refers to a local list and a failing check
        // would leave the function at once.
        Application->SetErrorBox({});
        QVERIFY(!ran);
        // Comparing the whole list also proves that just one box was shown.
        QCOMPARE(boxes, QStringList(Application->Title() + u'|' + shown));
    }

    // Outside text between U+2068 and U+2069, by the isolates of Unicode's
    // bidirectional algorithm (UAX #9): its own marks stay inside.
    void isolated_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a name") << QStringLiteral("花子") << QStringLiteral("\u2068花子\u2069");
        QTest::newRow("nothing") << QString() << QStringLiteral("\u2068\u2069");
        QTest::newRow("an override")
            << QStringLiteral("ab\u202Ecd") << QStringLiteral("\u2068ab\u202Ecd\u2069");
        QTest::newRow("an isolate of its own")
            << QStringLiteral("\u2067אב\u2069x") << QStringLiteral("\u2068\u2067אב\u2069x\u2069");
        QTest::newRow("an end of isolate alone")
            << QStringLiteral("a\u2069\u202Eb") << QStringLiteral("\u2068a\u202Eb\u2069");
        QTest::newRow("isolates left open")
            << QStringLiteral("\u2066a\u2068b")
            << QStringLiteral("\u2068\u2066a\u2068b\u2069\u2069\u2069");
    }
    void isolated() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Isolated(text), shown);
    }
};

// The tests make no TApplication of their own, so this one serves them all.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    TextTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_text.moc"
