#include "support/TestSupport.h"

#include <QFile>

ProgramFolder::ProgramFolder(const QString& programName) {
    oldExe_ = Application->ExeName();
    Application->SetExeName(QFile::encodeName(dir_.filePath(programName)));
    Application->SetErrorBox([this](const QString& caption, const QString& text) {
        errors << caption + u'|' + text;
    });
}

ProgramFolder::~ProgramFolder() {
    Application->SetExeName(oldExe_);
    Application->SetErrorBox({});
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
