// Several people's data in the real program: a file of one person loads as
// the first user, a second one is added, filled, switched to and back and
// copied from, and a restart brings each value back to its own user, while
// the first user's lines stay as they were written.
#include "support/ProgramSession.h"

#include <QtTest>

namespace {
// The file of one person, in the sections the program has always used,
// laid out by hand as it would never write it: comments, blank lines, LF
// line ends, blanks around "=", its own order of sections and keys.
const char* const HandMade =
    "; Taro's data, kept by hand\n\n"
    "[Etc]\nEtc.Count=0\n[URL]\nURL.Count=0\n"
    "[E-mail]\nE-mail.0 = taro@example.jp\nE-mail.Count = 1\n"
    "[Job]\nJobAdd.Count=0\nJobName.Count=0\n[Years]\nYears.Count=0\n[Sex]\nSex.Count=0\n"
    "[Phone]\nPhone.0=03-1111-2222\nPhone.Count=1\n"
    "[Address]\nLocal.Count=1\nLocal.0=見本市\nAddress.Count=1\nAddress.0=見本県見本市見本町1-2-3\n"
    "Post.Count=1\nPost.0=000-0000\n"
    "[Name]\nJPName.Count=1\nJPName.0=山田太郎\nKNName.Count=0\nHRName.Count=0\n"
    "; where the window was\n[Form]\nPosition.Y=109\nPosition.X=198\n";
constexpr int Name = 0, Phone = 6, EMail = 11;

// A user's section in LF, as the file above.
QByteArray section(int number, const QList<QPair<int, const char*>>& values) {
    QList<QPair<int, QByteArray>> bytes;
    for (const auto& v : values)
        bytes.append({v.first, sjis(v.second)});
    return userSection(number, bytes, "\n");
}

// The bytes of a section, from its header to the next one.
QByteArray sectionOf(const QByteArray& file, const QByteArray& header) {
    const qsizetype from = file.indexOf("\n" + header + "\n");
    if (from < 0) return "(no " + header + ")";
    const qsizetype to = file.indexOf("\n[", from + 1);
    return file.mid(from + 1, to < 0 ? -1 : to - from);
}
} // namespace

class UsersE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    // The 使う人 submenu from a right click on a label, then `keys` in it.
    void inUsersMenu(const QString& keys) {
        x->clickLabel(x->window, 13, 3);
        QVERIFY(!x->waitForMenu({x->window}).isEmpty());
        x->key(QString(), "u " + keys);
    }
    // Each row's value as a copy gives it.
    void copies(const QString& name, const QString& phone, const QString& email) {
        QCOMPARE(x->copyRow(x->window, Name), name);
        QCOMPARE(x->copyRow(x->window, Phone), phone);
        QCOMPARE(x->copyRow(x->window, EMail), email);
    }
    // The first user's lines are the hand-made file's bytes, untouched; what
    // the other users need comes after them.
    void firstUserLinesKept() {
        const QByteArray handMade = sjis(HandMade);
        QCOMPARE(x->settings().left(handMade.size()), handMade);
        QVERIFY(x->settings().indexOf("\n[Users]\n") >= handMade.size() - 1);
    }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>(ProgramSession::Options{
            .windowManager = true, .tray = true, .settings = sjis(HandMade)});
        QVERIFY2(x->ok(), x->problem());
    }
    void cleanup() { x.reset(); }

    void eachUserKeepsTheirOwnRows() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* p = x->pirum;
        const QString& w = x->window; // the window of the copy started last
        copies("山田太郎", "03-1111-2222", "taro@example.jp");

        // A second user, empty, named in the dialog.
        inUsersMenu("a"); // 追加(&A)…
        const QString dialog = x->waitForWindow("使う人の追加");
        QVERIFY(!dialog.isEmpty());
        x->type(dialog, "花子");
        x->key(dialog, "Return");
        QVERIFY(XSession::waitFor([&] { return x->windows("使う人の追加").isEmpty(); }));
        copies("", "", "");
        x->enterRow(w, Name, "山田花子");
        x->enterRow(w, Phone, "090-3333-4444");
        x->enterRow(w, EMail, "hanako@example.jp");
        copies("山田花子", "090-3333-4444", "hanako@example.jp");

        // Back and forth: Ctrl+1 on the labels, then the menu's (&2).
        x->key(w, "ctrl+1");
        copies("山田太郎", "03-1111-2222", "taro@example.jp");
        inUsersMenu("2");
        QVERIFY(x->waitForMenuClosed());
        copies("山田花子", "090-3333-4444", "hanako@example.jp");
        QCOMPARE(x->copyRow(w, 4), QString()); // started empty: no shared address
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        firstUserLinesKept();
        const QList<QByteArray> entries = entriesOf(x->settings());
        for (const char* line : {"[Users] Count=2", "[Users] Current=2", "[Users] Name1=本人",
                                 "[Users] Name2=花子", "[User2] JPName.Count=1",
                                 "[User2] JPName.0=山田花子", "[User2] Phone.0=090-3333-4444",
                                 "[User2] E-mail.0=hanako@example.jp", "[User2] Post.Count=0"})
            QVERIFY2(entries.contains(sjis(line)), line);

        // A restart: the user last shown, and each user's rows.
        QVERIFY2(x->startPirum(), x->problem());
        p = x->pirum;
        copies("山田花子", "090-3333-4444", "hanako@example.jp");
        x->key(w, "ctrl+1");
        copies("山田太郎", "03-1111-2222", "taro@example.jp");
        x->key(w, "ctrl+2");
        copies("山田花子", "090-3333-4444", "hanako@example.jp");
        // Only the second user changes: the first user's lines stay.
        x->enterRow(w, Phone, "090-9999-0000");
        QCOMPARE(x->copyRow(w, Phone), QStringLiteral("090-9999-0000"));
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        firstUserLinesKept();
        // The value registered last is the current one, entry 0 ...
        const QList<QByteArray> phones = entriesOf(x->settings());
        QVERIFY(phones.contains("[User2] Phone.0=090-9999-0000"));
        QVERIFY(phones.contains("[User2] Phone.1=090-3333-4444"));
        // ... which a restart shows.
        QVERIFY2(x->startPirum(), x->problem());
        p = x->pirum;
        copies("山田花子", "090-9999-0000", "hanako@example.jp");
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
    }

    // A family's file: the person shown is read first, the others when they
    // are needed. A value registered at once is saved with every other
    // person's lines as they were; a person not read yet, switched to,
    // shows and copies their own values.
    void familyFileKeepsThePeopleNotShown() {
        const QByteArray users = sjis("[Users]\nCount=4\nCurrent=2\nName1=太郎\nName2=花子\n"
                                      "Name3=次郎\nName4=三郎\n");
        const QByteArray hanako = section(
            2, {{Name, "山田花子"}, {Phone, "090-3333-4444"}, {EMail, "hanako@example.jp"}});
        // Edited by hand: a comment, blanks around "=", its own order.
        const QByteArray jiro =
            section(3, {{Name, "山田次郎"}, {EMail, "jiro@example.jp"}})
                .replace("Phone.Count=0\n",
                         "; 次郎の電話\nPhone.1 = 03-5555-0000 \nPhone.0=080-5555-6666\n"
                         "Phone.Count = 2\n");
        const QByteArray saburo =
            section(4, {{Name, "山田三郎"}, {Phone, "070-7777-8888"}, {Phone, "070-1"}});
        const QByteArray handMade = sjis(HandMade);
        writeFile(x->settingsPath(), handMade + users + hanako + jiro + saburo);
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* p = x->pirum;
        const QString& w = x->window;
        copies("山田花子", "090-3333-4444", "hanako@example.jp");
        x->enterRow(w, Phone, "090-1212-3434");
        QVERIFY2(XSession::waitFor([&] { return x->settings().contains("090-1212-3434"); }, 15000),
                 x->settings().constData());
        auto othersKept = [&] {
            const QByteArray now = x->settings();
            QCOMPARE(now.left(handMade.size()), handMade);
            QCOMPARE(sectionOf(now, "[User3]"), jiro);
            QCOMPARE(sectionOf(now, "[User4]"), saburo);
        };
        othersKept();
        QVERIFY(entriesOf(x->settings()).contains("[User2] Phone.0=090-1212-3434"));
        QVERIFY(entriesOf(x->settings()).contains("[User2] Phone.1=090-3333-4444"));

        copies("山田花子", "090-1212-3434", "hanako@example.jp");
        x->key(w, "ctrl+3");
        copies("山田次郎", "080-5555-6666", "jiro@example.jp");
        x->key(w, "ctrl+4");
        copies("山田三郎", "070-7777-8888", "");
        x->key(w, "ctrl+1");
        copies("山田太郎", "03-1111-2222", "taro@example.jp");
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        othersKept();
        QVERIFY(entriesOf(x->settings()).contains("[Users] Current=1"));
    }

    // A person added as a copy of another gets the values shown, not the
    // other's histories; a value deleted is gone from the file at the next
    // save, not only from the list.
    void copyTakesTheShownValuesAndDeleteLeavesNoLine() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* p = x->pirum;
        const QString& w = x->window;
        x->enterRow(w, Phone, "03-5555-6666"); // 太郎's newer number; the older one stays his
        copies("山田太郎", "03-5555-6666", "taro@example.jp");
        inUsersMenu("a");
        const QString dialog = x->waitForWindow("使う人の追加");
        QVERIFY(!dialog.isEmpty());
        x->type(dialog, "花子");
        x->key(dialog, "Tab Down"); // to 「本人」の今の値をコピーして始める(&C)
        x->key(dialog, "Return");
        QVERIFY(XSession::waitFor([&] { return x->windows("使う人の追加").isEmpty(); }));
        copies("山田太郎", "03-5555-6666", "taro@example.jp");
        x->enterRow(w, EMail, "hanako@example.jp");
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        QList<QByteArray> entries = entriesOf(x->settings());
        for (const char* line :
             {"[User2] JPName.Count=1", "[User2] JPName.0=山田太郎", "[User2] Phone.Count=1",
              "[User2] Phone.0=03-5555-6666", "[User2] E-mail.Count=2",
              "[User2] E-mail.0=hanako@example.jp", "[User2] E-mail.1=taro@example.jp",
              "[Phone] Phone.Count=2", "[Phone] Phone.1=03-1111-2222"})
            QVERIFY2(entries.contains(sjis(line)), line);
        for (const QByteArray& entry : entries)
            QVERIFY2(!(entry.startsWith("[User2]") && entry.contains("03-1111-2222")),
                     entry.constData());

        // The e-mail shown picked from its list (Down) and deleted (削除,
        // beside the name tag): gone from the file once saved.
        QVERIFY2(x->startPirum(), x->problem());
        p = x->pirum;
        copies("山田太郎", "03-5555-6666", "hanako@example.jp");
        x->clickBox(w, EMail);
        x->key(w, "Down");
        x->click(w, 57 + 288 + 15, 2 + 24 * EMail + 10);
        QCOMPARE(x->copyRow(w, EMail), QString());
        QVERIFY2(
            XSession::waitFor([&] { return !x->settings().contains("hanako@example.jp"); }, 15000),
            x->settings().constData());
        entries = entriesOf(x->settings());
        QVERIFY(entries.contains("[User2] E-mail.Count=1"));
        QVERIFY(entries.contains("[User2] E-mail.0=taro@example.jp"));
        for (const QByteArray& entry : entries)
            QVERIFY2(!entry.startsWith("[User2] E-mail.1="), entry.constData());
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
    }

    // A refused name is said in front of the dialog, not below the window
    // that stays on top; Escape then leaves the dialog and adds no one.
    void refusedNameIsSaidInFront() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* p = x->pirum;
        inUsersMenu("a");
        const QString dialog = x->waitForWindow("使う人の追加");
        QVERIFY(!dialog.isEmpty());
        const QStringList before = x->windows("Pirum");
        x->key(dialog, "Return"); // no name
        QString box;
        QVERIFY(XSession::waitFor([&] {
            for (const QString& shown : x->windows("Pirum"))
                if (!before.contains(shown)) box = shown;
            return !box.isEmpty();
        }));
        // The window manager's stacking, bottom first.
        QList<qulonglong> stacking;
        const QString list = x->run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        for (const QString& id : list.mid(list.indexOf(u'#') + 1).split(u',')) {
            bool ok = false;
            stacking << id.trimmed().toULongLong(&ok, 16);
            QVERIFY2(ok, qPrintable(list));
        }
        const qsizetype boxAt = stacking.indexOf(box.toULongLong());
        QVERIFY2(boxAt > stacking.indexOf(x->window.toULongLong()), qPrintable(list));
        QVERIFY2(boxAt > stacking.indexOf(dialog.toULongLong()), qPrintable(list));
        x->key(box, "Return");
        QVERIFY(XSession::waitFor([&] { return !x->windows("Pirum").contains(box); }));
        x->key(dialog, "Escape");
        QVERIFY(XSession::waitFor([&] { return x->windows("使う人の追加").isEmpty(); }));
        x->key(x->window, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        QVERIFY(!x->settings().contains("[Users]"));
    }
};

QTEST_GUILESS_MAIN(UsersE2E)
#include "test_users_e2e.moc"
