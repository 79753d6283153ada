// The postal-code table as committed: codes to municipality and address, the
// forms of a code that are taken, and damaged or hostile table files.
#include "Postal/PostalCodes.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {
// The macro is joined to the path at compile time, so the table is read from the source tree
// wherever the test is run.
const QString Table = QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat");

// A table file whose block states `stated` bytes and unpacks to `unpacked`
// zero bytes, made in small pieces.
QByteArray bomb(qint64 unpacked, quint32 stated) {
    QByteArray out = QByteArray("PZIPDAT12025-09-30") + QByteArray(4, 0);
    qToBigEndian(stated, out.data() + 18);
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray zeros(1 << 20, 0);
    char buffer[1 << 16];
    // Feeds at most 1 MiB per round, so 256 MiB take 256 rounds. The round that brings `left` to 0
    // passes Z_FINISH, which ends the stream.
    for (qint64 left = unpacked;;) {
        const qint64 n = std::min<qint64>(left, zeros.size());
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(n);
        // A full output buffer means that deflate may have more to deliver, so it is called again
        // until some room is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (!left) break;
    }
    deflateEnd(&z);
    return out;
}

// The most memory the process has held so far.
qint64 peakMemory() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Runs a command as uid 65534, as another user of the machine would.
bool asOtherUser(const QStringList& command) {
    return QProcess::execute(QStringLiteral("setpriv"),
                             QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--"} +
                                 command) == 0;
}
// Changes a link itself and not its target. Like asOtherUser() it needs root.
bool chownToOther(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

// Keeps order and duplicates, so the comparison in lookup() also checks the sequence of the
// places.
QStringList addresses(const QList<PostalCodes::Place>& places) {
    QStringList out;
    for (const PostalCodes::Place& p : places)
        out << p.Address();
    return out;
}
QStringList municipalities(const QList<PostalCodes::Place>& places) {
    QStringList out;
    for (const PostalCodes::Place& p : places)
        out << p.municipality;
    return out;
}
} // namespace

class PostalCodesTest : public QObject {
    Q_OBJECT
    const PostalCodes::Directory codes{Table};

private slots:
    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("municipality");
        QTest::addColumn<QStringList>("address");
        // The two lists run in parallel, one entry per place found.
        auto row = [](const char* name, const char* code, QStringList m, QStringList a) {
            QTest::newRow(name) << QString::fromUtf8(code) << m << a;
        };
        row("Tokyo, hyphen", "100-0001", {"千代田区"}, {"東京都千代田区千代田"});
        row("Hamamatsu after the 2024 wards, full width", "４３０－０９３３", {"浜松市中央区"},
            {"静岡県浜松市中央区鍛冶町"});
        row("Sapporo, no hyphen", "0600042", {"札幌市中央区"}, {"北海道札幌市中央区大通西"});
        row("whole municipality, no town area", "1000000", {"千代田区"}, {"東京都千代田区"});
        row("business code carries its street", "1008111", {"千代田区"},
            {"東京都千代田区千代田１－１"});
        // One code can give several places. The municipality is then repeated for each of them, so
        // both lists have two entries.
        row("two town areas", "011-0951", {"秋田市", "秋田市"},
            {"秋田県秋田市土崎港相染町", "秋田県秋田市土崎港古川町"});
        row("two municipalities", "0040000", {"札幌市厚別区", "札幌市清田区"},
            {"北海道札幌市厚別区", "北海道札幌市清田区"});
        // Japan Post's notes are not part of the address, and a town area
        // its record spreads over several lines or lists with 、 is whole.
        row("the town area 以下に掲載がない場合 is none", "1000000", {"千代田区"},
            {"東京都千代田区"});
        row("（次のビルを除く） dropped", "1000005", {"千代田区"}, {"東京都千代田区丸の内"});
        row("（１～１９丁目） dropped", "0600042", {"札幌市中央区"}, {"北海道札幌市中央区大通西"});
        row("the municipality の次に６６４番地以降がくる場合", "4090211", {"北都留郡小菅村"},
            {"山梨県北都留郡小菅村"});
        row("the municipality の次に４２７番地以降がくる場合", "7660001", {"仲多度郡琴平町"},
            {"香川県仲多度郡琴平町"});
        row("a town area の次に番地がくる場合", "8572427", {"西海市"}, {"長崎県西海市大島町"});
        row("地割 range over several lines", "0287901", {"九戸郡洋野町"},
            {"岩手県九戸郡洋野町種市"});
        row("地割 range, the last code", "0287918", {"九戸郡洋野町"}, {"岩手県九戸郡洋野町種市"});
        row("town areas listed with 、", "4411324", {"新城市", "新城市", "新城市"},
            {"愛知県新城市井道", "愛知県新城市奥井道", "愛知県新城市内井道"});
        row("town areas listed with 、 and a note", "7614102", {"小豆郡土庄町", "小豆郡土庄町"},
            {"香川県小豆郡土庄町甲", "香川県小豆郡土庄町乙"});
        row("business code without its post-office box", "0108601", {"秋田市"},
            {"秋田県秋田市山王臨海町１－１"});
        // A miss gives empty lists. lookup() still expects Available() to hold, which tells an
        // unknown code from a missing table.
        row("unknown code", "1234567", {}, {});
        row("lowest and highest", "0000000", {}, {});
        row("beyond the table", "9999999", {}, {});
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(QStringList, municipality);
        QFETCH(QStringList, address);
        const QList<PostalCodes::Place> places = codes.Lookup(code);
        QCOMPARE(municipalities(places), municipality);
        QCOMPARE(addresses(places), address);
        QVERIFY(codes.Available());
    }

    void normalize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        auto row = [](const char* text, const char* digits) {
            // The input also serves as the name of the row, so a failure shows the text concerned.
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(digits);
        };
        row("1000001", "1000001");
        row("100-0001", "1000001");
        row("１００－０００１", "1000001"); // full-width hyphen-minus U+FF0D
        row("１００ー０００１", "1000001"); // prolonged sound mark, as input methods type "-"
        row("100‐0001", "1000001");         // hyphen U+2010
        row("100−0001", "1000001");         // minus sign U+2212
        row("100–0001", "1000001");         // en dash U+2013
        row("〒100-0001", "1000001");
        row("100 0001", "1000001");
        row("100　0001", "1000001"); // ideographic space U+3000
        row("１００　０００１", "1000001");
        row("〒100 0001", "1000001");
        // One separator between the two groups is accepted, but not two.
        row("100  0001", "");
        // Blanks around the code are dropped, the ideographic one at the end included.
        row(" 100-0001　", "1000001");
        row("", "");
        row("100-000", "");
        // The separator may stand only after the third digit; here and in the next row the digit
        // count is right and only the position is wrong.
        row("10-00001", "");
        row("1000-001", "");
        row("100--0001", "");
        row("10000011", "");
        row("100_0001", "");
        row("abcdefg", "");
        // Unicode classes these as decimal digits too, so a general digit test would let them
        // through.
        row("١٠٠٠٠٠١", ""); // other scripts' digits are not postal codes
    }
    void normalize() {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(PostalCodes::Normalize(text), digits);
    }

    // Tokyo's 62 municipalities (23 wards, 26 cities, 5 towns, 8 villages),
    // with their county where Japan Post writes one.
    void municipalitiesOfAPrefecture() {
        const QStringList tokyo = codes.Municipalities(QStringLiteral("東京都"));
        QCOMPARE(tokyo.size(), 62);
        for (const char* name : {"港区", "八王子市", "西多摩郡奥多摩町", "小笠原村"})
            QVERIFY2(tokyo.contains(QString::fromUtf8(name)), name);
        QVERIFY(!tokyo.contains(QStringLiteral("市原市")));
        const QStringList chiba = codes.Municipalities(QStringLiteral("千葉県"));
        QVERIFY(chiba.contains(QStringLiteral("市原市")));
        QVERIFY(chiba.contains(QStringLiteral("千葉市中央区")));
        // Without a prefecture: every prefecture's, a name once for each.
        QCOMPARE(codes.Municipalities({}).count(QStringLiteral("府中市")), 2);
        QVERIFY(codes.Municipalities(QStringLiteral("山田")).isEmpty());
        QVERIFY(PostalCodes::Directory(QStringLiteral("/nonexistent/postal-codes.dat"))
                    .Municipalities({})
                    .isEmpty());
    }

    void dataDateIsInTheHeader() {
        const QString date = codes.DataDate();
        // An unreadable date makes QDate invalid; the message then shows the text that was found.
        QVERIFY2(QDate::fromString(date, Qt::ISODate).isValid(), qPrintable(date));
        QVERIFY(QDate::fromString(date, Qt::ISODate) >= QDate(2024, 1, 1));
    }

    // A damaged, missing or crafted table gives no places and says it is
    // missing, without taking the memory it asks for.
    void damagedTable_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = readFile(Table);
        // The block unpacks without error to 12 + 64 = 76 bytes, as its size field says. The
        // refusal must therefore come from checking the counts inside, not from unpacking.
        QByteArray sizes = good.left(18) + qCompress(QByteArray(12, '\xff') + QByteArray(64, 0));
        // A null array means that no file is written at all, while the non-null empty one in the
        // next row gives a file of zero bytes.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("other magic") << "PZIPDAT9" + good.mid(8);
        QTest::newRow("header only") << good.left(18);
        QTest::newRow("cut short") << good.left(good.size() / 2);
        QTest::newRow("counts beyond the block") << sizes;
        // The first four of these bytes stand where the size is read, which makes it 0x5a5a5a5a,
        // about 1.4 GiB.
        QTest::newRow("garbage after the header") << good.left(18) + QByteArray(4096, '\x5a');
        // The stated size is modest, but the stream holds 256 MiB, so unpacking has to stop at the
        // limit and not at the end of the stream.
        QTest::newRow("bomb that unpacks beyond its stated size")
            << bomb(qint64(256) << 20, quint32(good.size() * 3));
        // Here the stated size is true, 256 MiB, and has to be refused for itself.
        QTest::newRow("bomb that states a size beyond the bound")
            << bomb(qint64(256) << 20, quint32(256) << 20);
        // The added bytes alone make up the maximum, so the file exceeds it by the length of the
        // good table.
        QTest::newRow("file beyond the size bound")
            << good + QByteArray(PostalCodes::MaxFileSize, '\0');
    }
    void damagedTable() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("postal-codes.dat"));
        if (!bytes.isNull()) writeFile(path, bytes);
        bytes.clear();
        // Taken after the input was built and written, so that only growth caused by the reader
        // counts. The comparison below allows 16 MiB on top of the table bound.
        const qint64 peak = peakMemory();
        // A bad table is not reported by the constructor but through Available() and empty
        // look-ups.
        const PostalCodes::Directory damaged(path);
        QVERIFY(damaged.Lookup(QStringLiteral("1000001")).isEmpty());
        QVERIFY(!damaged.Available());
        // Nothing beyond the stated bound is ever held.
        QVERIFY2(peakMemory() - peak <= PostalCodes::MaxTableSize + (qint64(16) << 20),
                 qPrintable(QString::number((peakMemory() - peak) >> 20) + " MiB more"));
    }

    // Tables that someone other than the user or root could have put in
    // place: none is read; the installed copy is taken instead, and the
    // look-up still works.
    void hostileTables_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("planted by another user in a folder anyone may write") << "planted 0777";
        QTest::newRow("planted by another user in a shared sticky folder") << "planted 1777";
        QTest::newRow("another user's file in the user's folder") << "chown file";
        QTest::newRow("a link to another user's file") << "link";
        QTest::newRow("the user's file in a folder its group may write") << "0770";
        QTest::newRow("the user's file in another user's folder") << "chown folder";
    }
    void hostileTables() {
        QFETCH(QString, how);
        if (::geteuid() != 0) QSKIP("acting as another user needs root");
        // In /tmp, which everyone may pass: the other user reaches it
        // wherever the tree and TMPDIR are.
        QTemporaryDir dir(QStringLiteral("/tmp/pirum-postal-XXXXXX"));
        QVERIFY(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755); // the other user passes it
        // What the other user copies: the table, where it can read it.
        const QString table = dir.filePath(QStringLiteral("table.dat"));
        QVERIFY(QFile::copy(Table, table));
        ::chmod(QFile::encodeName(table).constData(), 0644);
        if (how.startsWith(QLatin1String("planted")) &&
            !asOtherUser({QStringLiteral("test"), QStringLiteral("-r"), table}))
            QSKIP(qPrintable(QStringLiteral("uid 65534 cannot reach %1").arg(dir.path())));
        const QString program = dir.filePath(QStringLiteral("bin")),
                      installed = dir.filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(installed));
        QVERIFY(QFile::copy(Table, installed + "/postal-codes.dat"));
        ::chmod(QFile::encodeName(program).constData(), 0755);
        // A folder and a file of the user's own are taken.
        QCOMPARE(PostalCodes::TrustedDataFile({installed, program}),
                 installed + "/postal-codes.dat");

        const QString planted = program + "/postal-codes.dat";
        if (how.startsWith(QLatin1String("planted"))) {
            ::chmod(QFile::encodeName(program).constData(),
                    how == QLatin1String("planted 1777") ? 01777 : 0777);
            QVERIFY(asOtherUser({QStringLiteral("cp"), table, planted}));
        } else if (how == QLatin1String("link")) {
            const QString elsewhere = dir.filePath(QStringLiteral("other.dat"));
            QVERIFY(QFile::copy(Table, elsewhere));
            QVERIFY(chownToOther(elsewhere));
            QVERIFY(QFile::link(elsewhere, planted));
        } else {
            QVERIFY(QFile::copy(Table, planted));
            if (how == QLatin1String("chown file")) QVERIFY(chownToOther(planted));
            if (how == QLatin1String("0770")) ::chmod(QFile::encodeName(program).constData(), 0770);
            if (how == QLatin1String("chown folder")) QVERIFY(chownToOther(program));
        }
        QVERIFY(QFileInfo::exists(planted));

        QCOMPARE(PostalCodes::TrustedDataFile({program}), QString());
        const QString chosen = PostalCodes::TrustedDataFile({program, installed});
        QCOMPARE(chosen, installed + "/postal-codes.dat");
        const PostalCodes::Directory trusted(chosen);
        QCOMPARE(addresses(trusted.Lookup(QStringLiteral("1000001"))),
                 QStringList{"東京都千代田区千代田"});
        // Named outright, another user's file is not read either.
        if (how != QLatin1String("0770") && how != QLatin1String("chown folder")) {
            const PostalCodes::Directory named(planted);
            QVERIFY(!named.Available());
            QCOMPARE(named.DataDate(), QString());
        }
    }
};

QTEST_GUILESS_MAIN(PostalCodesTest)
#include "test_postalcodes.moc"
