// What the real window asks of the window manager for its title bar: close,
// stays on top, no maximise (its size is fixed), read from the X server.
#include "support/ProgramSession.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// The Motif hints' bits, as window managers read them.
constexpr unsigned HintsFunctions = 1u << 0, HintsDecorations = 1u << 1;
constexpr unsigned FuncMaximize = 1u << 4, FuncClose = 1u << 5;
constexpr unsigned DecorMaximize = 1u << 6;

} // namespace

class TitleBarE2E : public QObject {
    Q_OBJECT

private slots:
    void noMaximiseIsOffered() {
        ProgramSession x(ProgramSession::Options{.windowManager = true});
        QVERIFY2(x.startPirum(), x.problem());
        const QString w = x.window;
        // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x26, 0x1e, 0x0, 0x0"
        const QString motif = x.run("xprop", {"-id", w, "_MOTIF_WM_HINTS"});
        const QStringList fields = motif.section('=', 1).split(',', Qt::SkipEmptyParts);
        QVERIFY2(fields.size() >= 3, qPrintable(motif));
        bool ok = false;
        const unsigned flags = fields[0].trimmed().toUInt(&ok, 16);
        const unsigned functions = fields[1].trimmed().toUInt(&ok, 16);
        const unsigned decorations = fields[2].trimmed().toUInt(&ok, 16);
        QVERIFY(ok);
        // The functions are given, not left to the window manager's default
        // (all of them).
        QVERIFY2(flags & HintsFunctions, qPrintable(motif));
        QVERIFY2(flags & HintsDecorations, qPrintable(motif));
        QVERIFY2(!(functions & FuncMaximize), qPrintable(motif));
        QVERIFY2(functions & FuncClose, qPrintable(motif));
        QVERIFY2(!(decorations & DecorMaximize), qPrintable(motif));
        // The size hints say the same, and the window manager offers no
        // maximise; the window stays on top and can be closed and minimised.
        const QString normal = x.run("xprop", {"-id", w, "WM_NORMAL_HINTS"});
        static const QRegularExpression minimum("minimum size: (\\d+) by (\\d+)");
        static const QRegularExpression maximum("maximum size: (\\d+) by (\\d+)");
        QVERIFY2(minimum.match(normal).hasMatch(), qPrintable(normal));
        QCOMPARE(minimum.match(normal).captured(0).section(':', 1),
                 maximum.match(normal).captured(0).section(':', 1));
        QString actions;
        XSession::waitFor([&] {
            actions = x.run("xprop", {"-id", w, "_NET_WM_ALLOWED_ACTIONS"});
            return actions.contains("_NET_WM_ACTION_CLOSE");
        });
        QVERIFY2(!actions.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(actions));
        QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
        QVERIFY(x.run("xprop", {"-id", w, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE"));
    }
};

QTEST_GUILESS_MAIN(TitleBarE2E)
#include "test_titlebar_e2e.moc"
