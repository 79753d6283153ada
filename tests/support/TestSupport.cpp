#include "support/TestSupport.h"

#include <QFile>

namespace {
// No other copy is ever running.
class FirstCopyMark : public TInstanceMark {
public:
    TTake Take(const AnsiString&) override { return TTake::tkTaken; }
    void EnumWindows(const std::function<bool(HWND)>&) override {}
    AnsiString ClassName(HWND) override { return {}; }
    AnsiString WindowText(HWND) override { return {}; }
    HWND ApplicationHandle() override { return 1; }
    void SetForegroundWindow(HWND) override {}
};
} // namespace

ProgramFolder::ProgramFolder(const QString& programName) : mark_(std::make_unique<FirstCopyMark>()) {
    SetInstanceMark(mark_.get());
    oldExe_ = Application->ExeName();
    Application->SetExeName(QFile::encodeName(dir_.filePath(programName)));
    Application->SetErrorBox([this](const QString& caption, const QString& text) {
        errors << caption + u'|' + text;
    });
}

ProgramFolder::~ProgramFolder() {
    Application->SetExeName(oldExe_);
    Application->SetErrorBox({});
    SetInstanceMark(nullptr);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray sjis(const char* utf8) { return Cp932::encode(QString::fromUtf8(utf8)).value(); }
