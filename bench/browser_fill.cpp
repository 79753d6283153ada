// The whole-form fill's time, as a user feels it: from the extension's
// shortcut (a key pressed through the X server) to the page's title showing
// the fill's note, which the page writes once every field has been set. A
// 30-field entry form in Debian's chromium, the real program and our host.
//   browser_fill [--runs N] [--out FILE]
#include "support/BrowserSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

namespace {

// Thirty fields of the kinds a long registration form has.
QByteArray form() {
    // Each entry is the label, the name and the maxlength, with "" for no limit. An empty label
    // marks a box that continues the one before, as zip2 and tel2 do. The 26 entries here and the
    // four fields written out below (pref, sex, job and birth) make the thirty.
    QByteArray rows;
    const char* const fields[][3] = {{"お名前（姓）", "sei", ""},
                                     {"お名前（名）", "mei", ""},
                                     {"セイ", "kana_sei", ""},
                                     {"メイ", "kana_mei", ""},
                                     {"ふりがな", "hira", ""},
                                     {"郵便番号", "zip1", "3"},
                                     {"", "zip2", "4"},
                                     {"市区町村", "city", ""},
                                     {"番地", "town", ""},
                                     {"建物名", "building", ""},
                                     {"電話番号", "tel1", "5"},
                                     {"", "tel2", "4"},
                                     {"", "tel3", "4"},
                                     {"携帯電話番号", "mobile", ""},
                                     {"メールアドレス", "email", ""},
                                     {"メールアドレス（確認）", "email2", ""},
                                     {"年齢", "age", ""},
                                     {"会社名", "company", ""},
                                     {"ホームページ", "url", ""},
                                     {"ご住所", "address", ""},
                                     {"郵便番号（ハイフンなし）", "zip", "7"},
                                     {"お名前", "name", ""},
                                     {"フリガナ", "kana", ""},
                                     {"FAX", "fax", ""},
                                     {"パスワード", "password", ""},
                                     {"ニックネーム", "nick", ""}};
    // The test on f[2] looks at its first character, so "" adds no maxlength at all, while {"",
    // "zip2", "4"} gives an input without label text that takes 4 characters.
    for (const auto& f : fields)
        rows += QByteArray("<p><label>") + f[0] + " <input name=\"" + f[1] + "\"" +
                (*f[2] ? QByteArray(" maxlength=\"") + f[2] + "\"" : QByteArray()) +
                "></label></p>\n";
    // The title starts with "|-" after the page's query and changes to "|note|milliseconds" when
    // the note appears; timedFill takes that apart. The observer watches the direct children of
    // the body, so a note placed deeper would not be noticed.
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta "
           "charset=\"utf-8\"><title>form</title></head><body>"
           "<form onsubmit=\"return false\">\n" +
           rows +
           "<p><label>都道府県 <select name=\"pref\"><option value=\"\">--</option><option "
           "value=\"13\">東京都</option>"
           "</select></label></p><p><label>性別 <select name=\"sex\"><option value=\"\">--</option>"
           "<option value=\"m\">男性</option><option value=\"f\">女性</option></select></label></p>"
           "<p><label>職業 <select name=\"job\"><option "
           "value=\"1\">会社員</option></select></label></p>"
           "<p><label>生年月日 <input name=\"birth\" placeholder=\"1985/01/02\"></label></p>"
           // The title changes once, when the note is there: a page's own
           // title is not rewritten at every field.
           "</form><script>document.title = 'form' + location.search + '|-';"
           "new MutationObserver(() => { const n = document.getElementById('pirum-fill-note');"
           " if (n) document.title = 'form' + location.search + '|' + n.textContent + '|' + "
           "Date.now(); "
           "}).observe(document.body, "
           "{childList: true});"
           "</script></body></html>\n";
}

// One entry for each list used, with the Japanese text in Shift_JIS. Some values have another form
// than the page asks for: the postal code has a hyphen, while the page has boxes of 3 and 4 digits
// and one of 7. This is built before main starts, so sjis has to work without the application
// object.
const QByteArray Settings =
    "[Name]\r\nJPName.Count=1\r\nJPName.0=" + sjis("山田 太郎") +
    "\r\nKNName.Count=1\r\nKNName.0=" + sjis("ヤマダ タロウ") +
    "\r\n[Address]\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\nAddress.0=" +
    sjis("東京都港区芝公園4-2-8 東京タワー") +
    "\r\n[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1234-5678\r\n" +
    "[Sex]\r\nSex.Count=1\r\nSex.0=" + sjis("男性") +
    "\r\n[Years]\r\nYears.Count=1\r\nYears.0=1985/1/2\r\n" +
    "[Job]\r\nJobName.Count=1\r\nJobName.0=" + sjis("会社員") +
    "\r\nJobAdd.Count=1\r\nJobAdd.0=" + sjis("山田商事") +
    "\r\n[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n[URL]\r\nURL.Count=1\r\nURL.0="
    "https://example.jp/\r\n";

// The window's title, as X has it now.
QByteArray title(Display* d, Window w) {
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray out;
    // The length is in units of 32 bits, so 65536 allows 256 KiB. A window without the property
    // leaves data null and the result empty. The buffer belongs to Xlib, so it is copied and then
    // freed with XFree.
    if (XGetWindowProperty(d, w, name, 0, 65536, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
        XFree(data);
    }
    return out;
}

// Below zero means that the fill was not seen; main tests shown for this.
struct Timing {
    double set = -1;   // to the last field set, by the page's clock
    double shown = -1; // to the title showing it, as X tells of the change
};

// From the shortcut to the last field set, and to the note in the title.
Timing timedFill(Display* d, Window w) {
    // Asked for before the keys are pressed, and XSync waits until the server has handled it.
    // Otherwise a quick change of the title could come before the window is watched.
    XSelectInput(d, w, PropertyChangeMask);
    XSync(d, False);
    const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L), shift = XKeysymToKeycode(d, XK_Shift_L),
                  u = XKeysymToKeycode(d, XK_u);
    QElapsedTimer clock;
    clock.start();
    // The page stamps its title with Date.now, so this start has to be in milliseconds since the
    // epoch too. The elapsed timer beside it gives the other figure, which does not depend on the
    // wall clock.
    const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
    // The modifiers go down before the letter and come up after it, so they are held at the moment
    // u is pressed.
    for (KeyCode k : {alt, shift, u})
        XTestFakeKeyEvent(d, k, True, CurrentTime);
    for (KeyCode k : {u, shift, alt})
        XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
    // Must match the words of the note. With other words the title would never count as done, and
    // each fill would run into the 20 seconds.
    const QByteArray done = QStringLiteral("項目を入力しました").toUtf8();
    while (clock.elapsed() < 20000) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != PropertyNotify) continue;
            const QByteArray t = title(d, w);
            if (!t.contains(done)) continue;
            // The title's last field: the page's moment, in ms since the epoch.
            QByteArray moment = t.mid(t.lastIndexOf('|') + 1);
            // The browser may add its own name after the page's title, so "1700000000123 -
            // Chromium" is cut at the first space. Without a space the text stays whole.
            moment.truncate(moment.indexOf(' ') < 0 ? moment.size() : moment.indexOf(' '));
            const qint64 at = moment.toLongLong();
            return {double(at - pressed), double(clock.nsecsElapsed()) / 1e6};
        }
        // Reached when no event is waiting. The pause spares the processor and adds about 0.2 ms
        // at most to the shown time, apart from scheduling.
        usleep(200);
    }
    return {};
}

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty. The median
// is the element at size / 2: index 7 of 15 values, or the upper of the middle two when their
// number is even. The bars in the text make it fill three columns of the table.
QString figures(QList<double> v) {
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 ms | %2 ms | %3 ms")
        .arg(v.front(), 0, 'f', 1)
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v.back(), 0, 'f', 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 15;
    QString out;
    // Options are read in pairs of name and value. An unknown name is passed over with its value,
    // and a last argument standing alone is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--runs") runs = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--out") out = QString::fromLocal8Bit(argv[i + 1]);
    }
    BrowserSession x;
    if (!x.ready()) return std::fprintf(stderr, "set-up failed: %s\n", x.setUpProblem()), 1;
    // The page and the settings are put in place before the program and the browser start, so both
    // find them from the beginning.
    x.addPage(QStringLiteral("bench.html"), form());
    writeFile(x.settingsPath(), Settings);
    giveToSessionUser(x.settingsPath());
    if (!x.startPirum() || !x.startBrowser(QStringLiteral("bench.html")))
        return std::fprintf(stderr, "the program or the browser did not start\n"), 1;
    Display* d = XOpenDisplay(x.display().toLatin1().constData());
    if (!d) return std::fprintf(stderr, "no display\n"), 1;
    const Window w = Window(x.browserWindow().toULong());
    QList<double> set, shown;
    // The first fill also starts the extension's worker and loads the
    // conversions' data: it is reported apart.
    Timing first;
    // Runs one fill more than asked for: 15 runs make 16 fills, of which the first is set aside
    // and 15 go into the figures.
    for (int i = 0; i <= runs; ++i) {
        // Loading the page anew empties the fields and brings back the title without a note, so
        // the note of the previous fill cannot be taken for this one.
        if (!x.open(QStringLiteral("bench.html")))
            return std::fprintf(stderr, "the page did not load\n"), 1;
        const Timing t = timedFill(d, w);
        if (t.shown < 0)
            return std::fprintf(stderr, "no fill: %s\n", qPrintable(x.page().join('|'))), 1;
        if (i == 0) {
            first = t;
            continue;
        }
        set << t.set;
        shown << t.shown;
    }
    std::fprintf(stderr, "the last page said: %s\n", qPrintable(x.page().join('|')));
    XCloseDisplay(d);
    // Each figures text fills the min, median and max columns, so two arguments complete a row of
    // five with its label. The texts put in contain no percent sign, so the chained arg calls
    // cannot mistake them for places to fill.
    const QString table =
        QStringLiteral(
            "| whole-form fill in chromium, 30 fields | min | median | max | first fill |\n"
            "|---|---:|---:|---:|---:|\n"
            "| shortcut to the last field set (the page's clock) | %1 | %2 ms |\n"
            "| shortcut to the page's title changing (as X tells) | %3 | %4 ms |\n")
            .arg(figures(set))
            .arg(first.set, 0, 'f', 1)
            .arg(figures(shown))
            .arg(first.shown, 0, 'f', 1);
    // The table goes to standard output and the messages to standard error, so the output can be
    // redirected as it is.
    std::printf("%s", qPrintable(table));
    if (!out.isEmpty()) writeFile(out, table.toUtf8());
    return 0;
}
