/*
 * Holds one temporary program folder, one instance mark and one main window for the benchmarks,
 * and generates their histories. setUp creates the folder and the mark and points the
 * application's program name into that folder; folder and file dereference it, so setUp has to run
 * first. The window is built when form is first called and then reused. Error boxes are collected
 * as "caption|text" in a list that takeErrors hands over and empties.
 */
#include "bench/BenchSupport.h"

#include "Platform/System/InstanceMark.h"
#include "Platform/Vcl/TApplication.h"
#include "Unit1/TForm1.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace Bench {
namespace {

std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<FirstCopyMark> mark;
std::unique_ptr<TForm1> window;
QStringList errors;

} // namespace

QString folder() {
    return dir->path();
}
QString file(const QString& name) {
    return dir->filePath(name);
}

void setUp() {
    dir = std::make_unique<QTemporaryDir>();
    mark = std::make_unique<FirstCopyMark>();
    SetInstanceMark(mark.get());
    Application->SetExeName(QFile::encodeName(dir->filePath(QStringLiteral("pirum"))));
    Application->SetErrorBox(
        [](const QString& caption, const QString& text) { errors << caption + u'|' + text; });
}

void tearDown() {
    // The window goes first, while its folder and mark still exist and an error box still lands in
    // the list.
    window.reset();
    Application->SetErrorBox({});
    SetInstanceMark(nullptr);
    mark.reset();
    dir.reset();
}

TForm1& form() {
    if (!window) {
        window = std::make_unique<TForm1>();
        window->show();
        QCoreApplication::processEvents();
    }
    return *window;
}

QStringList takeErrors() {
    QStringList out;
    out.swap(errors);
    return out;
}

std::vector<AnsiString> history(int list, int count) {
    // Kanji, kana and the characters whose second byte is "\" in Windows-932.
    static const char* const pool[32] = {"見", "本", "太", "郎", "東", "京", "都", "港",
                                         "区", "表", "ソ", "能", "ア", "イ", "ウ", "エ",
                                         "さ", "く", "ら", "山", "田", "花", "子", "丁",
                                         "目", "番", "地", "株", "式", "会", "社", "ー"};
    std::vector<AnsiString> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QString value;
        if (i % 2 == 0) {
            // Six base-32 digits, lowest first, pick the characters: list 0, entry 34 gives 2, 1,
            // 0, 0, 0, 0, so 太本見見見見0-34. The list and entry numbers keep values different.
            unsigned n = unsigned(list) * 1000003u + unsigned(i);
            for (int k = 0; k < 6; ++k, n /= 32)
                value += QString::fromUtf8(pool[n % 32]);
            value += QStringLiteral("%1-%2").arg(list).arg(i);
        } else {
            value = QStringLiteral("user%1.%2@example.jp").arg(list).arg(i);
        }
        out.push_back(Cp932::encode(value).value());
    }
    return out;
}

} // namespace Bench
