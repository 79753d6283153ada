#pragma once
// Helpers shared by the tests: a private program folder and a recorder for
// the boxes the program would show.
#include "Platform/System/InstanceMark.h"
#include "Platform/Vcl/TApplication.h"
#include "Unit1/SaveSchedule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

// The save schedule's clock, moved on by hand: what is due runs as the
// clock passes it, and nothing runs on its own.
class HandClock : public SaveClock {
public:
    qint64 Now() const override { return now_; }
    void WakeAt(qint64 when, std::function<void()> wake) override {
        wakeAt_ = when;
        wake_ = std::move(wake);
    }
    void Cancel() override {
        wakeAt_.reset();
        wake_ = {};
    }
    void moveTo(qint64 t) {
        now_ = t;
        if (wakeAt_ && *wakeAt_ <= now_) {
            wakeAt_.reset();
            std::exchange(wake_, {})();
        }
    }

private:
    qint64 now_ = 0;
    std::optional<qint64> wakeAt_;
    std::function<void()> wake_;
};

// No other copy is ever running: every window built is a first copy and no
// process-wide mark is taken.
class FirstCopyMark : public TInstanceMark {
public:
    TTake Take(const AnsiString&) override { return TTake::tkTaken; }
    void EnumWindows(const std::function<bool(CopyWindow)>&) override {}
    AnsiString ClassName(CopyWindow) override { return {}; }
    AnsiString WindowText(CopyWindow) override { return {}; }
    CopyWindow ApplicationHandle() override { return 1; }
    void SetForegroundWindow(CopyWindow) override {}
};

// An application object of the test's own (Application while it lives): the
// program file in a fresh temporary folder, error boxes recorded instead of
// shown, and every window built meanwhile a first copy (no process-wide mark
// is taken). Nothing is left to reset when it goes.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& programName = QStringLiteral("pirum"));
    ~ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QStringList errors; // "caption|text" of each error box and save-failure box
    // The buttons pressed in the save-failure boxes, in turn; when none is
    // left, each box's default (back to the window, or no).
    QList<int> answers;
    QStringList buttons;  // the buttons of each save-failure box, joined by "/"
    QStringList warnings; // "caption|text" of each warning (a file unread at start)

private:
    QTemporaryDir dir_;
    FirstCopyMark mark_;
    TApplication application_;
};

// The settings file that a first close writes after one value in most rows
// and two in the sex row (UTF-8; stored in Windows-932), and those values.
extern const char* const SampleSettings;
extern const char* const SampleValues[14][2];

// A user's section of the settings file as a save lays one out: every
// count, values in some (list number and its values' bytes, in order).
QByteArray userSection(int number, const QList<QPair<int, QByteArray>>& values,
                       const char* lineEnd = "\r\n");

// A history of `count` entries for list `list`: Japanese and ASCII values
// mixed, all different, Windows-932 bytes.
std::vector<AnsiString> generatedHistory(int list, int count);

// The seed of a test's random choices: PIRUM_TEST_SEED when it is set, else
// `byDefault`, else a fresh one. Printed, so that a failed run can be replayed.
quint32 testSeed(std::optional<quint32> byDefault = std::nullopt);

// Runs a tool to its end: its exit code (-1 when it did not end normally)
// and its output, standard error included.
struct ToolResult {
    int code = -1;
    QString output;
};
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 120000);

// Runs `body` in a child process and gives back the bytes it returns.
QByteArray inChild(const std::function<QByteArray()>& body);
// The same as the unprivileged user 65534 (root ignores file modes); the
// text it returns, or "<no user>".
QString asNobody(const std::function<QString()>& body);

// Runs `body` with writes beyond `bytes` failing (EFBIG), which holds for
// root too.
void withFileSizeLimit(unsigned long bytes, const std::function<void()>& body);

QByteArray readFile(const QString& path);
// The file's inode: a save that replaces the file gives it a new one; 0
// when there is no file.
ino_t inodeOf(const QString& path);
// The path's own status (a link is not followed); all zero when it is missing.
struct stat lstatOf(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Windows-932 bytes of a UTF-8 literal.
QByteArray sjis(const char* utf8);
// `bytes` from one encoding to another by iconv, the reference converter
// ("UTF-8", "UTF-16LE", "CP932"); "<iconv failed>" when it refuses them.
QByteArray iconv(const QByteArray& bytes, const char* from, const char* to);
// What a settings file says, as "[section] key=value" lines, sorted: two
// files that read the same give the same list, whatever their order of keys
// (a file saved after each change adds a list's new keys at its section's end).
QList<QByteArray> entriesOf(const QByteArray& file);

// Daemons that a test's session starts (an input method's converter, a
// compositor's X server) may leave their parent. Once this has run, such
// orphans become this process's children, so endDescendants() finds them.
void adoptOrphans();
// Ends every process below this one, by pid: SIGTERM, and SIGKILL for any
// left after a few seconds.
void endDescendants();

// Session processes that refuse to run as root (an input method's converter)
// run as an unprivileged user when the tests run as root: the command line
// for `program` as that user, and the folder handed to that user.
QStringList asSessionUser(const QString& program, const QStringList& args);
void giveToSessionUser(const QString& path);
