// The settings file at scale: the window's load and save of the fourteen
// lists, 10 000 entries each, through the real TIniGT; against QSettings in
// INI format on the same data, and against the floor (the file's bytes read
// and split into lines; the same bytes written and flushed).
#include "Bench.h"

#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TControl.h"
#include "Platform/Vcl/TStrings.h"
#include "Unit1/RowTable.h"
#include "Unit1/TForm1.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Must be at least 1: touch and settingsSaveQSettings replace entry 0 of the last list. The size
// of the files and of the family file grows in step with it.
constexpr int Entries = 10000;

// Takes the place of the window where ReadPosition and WritePosition want a TControl, so a store
// can be timed without a form. The starting values are what data() writes to both files, and what
// qsettingsLoad falls back on when a key is absent.
struct Position : TControl {
    int left = 198, top = 109;
    int Left() const override { return left; }
    int Top() const override { return top; }
    void SetLeft(int v) override { left = v; }
    void SetTop(int v) override { top = v; }
};

using Lists = std::array<TStringList, RowCount>;

// The same 14 lists in the forms the benchmarks compare: raw bytes for TIniGT, decoded text for
// QSettings, and the finished file for the floors. The load checks rely on bytes and texts holding
// the same entries in the same order.
struct Data {
    std::array<std::vector<AnsiString>, RowCount> bytes;
    std::array<QStringList, RowCount> texts; // the same values for QSettings
    QByteArray file;                         // Pirum.ini as the store writes it
};

// The folder and the fence are set before Loaded, which settles the path from them. Each call
// makes a separate store, so a timed load does not start from an object that an earlier pass has
// filled.
std::unique_ptr<TIniGT> newStore() {
    auto store = std::make_unique<TIniGT>(nullptr);
    store->SetDefaultDir(ddApplication);
    store->SetFence(fnNone);
    store->Loaded(); // <program folder>/Pirum.ini
    return store;
}

// The window's load step on a store and fourteen lists.
void load(TIniGT& store, Lists& lists, Position& pos) {
    // One BeginUpdate and EndUpdate pair encloses the position and the 14 lists, so the figure is
    // for one batch of 15 reads and not for 15 separate ones.
    store.BeginUpdate();
    store.ReadPosition("Form", "Position", pos);
    for (int i = 0; i < RowCount; ++i)
        store.ReadStrings(Rows[i].section, Rows[i].key, lists[size_t(i)]);
    store.EndUpdate();
}

// The window's save step.
void save(TIniGT& store, const Lists& lists, const Position& pos) {
    // The sections and keys come from the same Rows table as in load, so what is written here is
    // found again there. Both must walk the table alike.
    store.BeginUpdate();
    store.WritePosition("Form", "Position", pos);
    for (int i = 0; i < RowCount; ++i)
        store.WriteStrings(Rows[i].section, Rows[i].key, lists[size_t(i)]);
    store.EndUpdate();
}

// Uses the same layout of keys as the store's file: a list of 3 gives key.Count=3 and then key.0,
// key.1 and key.2 in the row's section. The load trusts Count for where to stop, so it is written
// along with the entries.
void qsettingsSave(QSettings& s, const std::array<QStringList, RowCount>& texts,
                   const Position& pos) {
    s.setValue(QStringLiteral("Form/Position.X"), pos.left);
    s.setValue(QStringLiteral("Form/Position.Y"), pos.top);
    for (int r = 0; r < RowCount; ++r) {
        // QSettings groups nest, so each beginGroup needs its endGroup before the next row.
        // Without it the second section would be written inside the first.
        s.beginGroup(QLatin1String(Rows[r].section));
        const QString name = QLatin1String(Rows[r].key) + u'.';
        const QStringList& list = texts[size_t(r)];
        s.setValue(name + QLatin1String("Count"), int(list.size()));
        for (int i = 0; i < list.size(); ++i)
            s.setValue(name + QString::number(i), list[i]);
        s.endGroup();
    }
    // QSettings keeps changes in memory and writes them later by itself. Calling sync brings the
    // writing of the file into the timed part, where the other savers have theirs.
    s.sync();
}

// Entries are appended, so the caller must pass empty lists. A missing Count reads as 0 and leaves
// its list empty; a missing coordinate leaves pos as it was.
void qsettingsLoad(QSettings& s, std::array<QStringList, RowCount>& texts, Position& pos) {
    pos.left = s.value(QStringLiteral("Form/Position.X"), pos.left).toInt();
    pos.top = s.value(QStringLiteral("Form/Position.Y"), pos.top).toInt();
    for (int r = 0; r < RowCount; ++r) {
        s.beginGroup(QLatin1String(Rows[r].section));
        const QString name = QLatin1String(Rows[r].key) + u'.';
        QStringList& list = texts[size_t(r)];
        const int n = s.value(name + QLatin1String("Count"), 0).toInt();
        list.reserve(n);
        for (int i = 0; i < n; ++i)
            list << s.value(name + QString::number(i)).toString();
        s.endGroup();
    }
}

// Built on the first call and shared from then on. That call also writes Pirum.ini and
// qsettings.ini, which is why the benchmarks call it before their loops: the files must exist, and
// the building must stay out of the figures. Later calls do not write the files again, so a
// benchmark that changes one has to put it back.
const Data& data() {
    static const Data d = [] {
        Data out;
        for (int r = 0; r < RowCount; ++r) {
            out.bytes[size_t(r)] = generatedHistory(r, Entries);
            for (const AnsiString& s : out.bytes[size_t(r)])
                out.texts[size_t(r)] << Cp932::decode(s);
        }
        // The file is made by the real store and read back as bytes, so the floors and the files
        // derived from it have the store's own format, not a copy of it kept here.
        Lists lists;
        for (int r = 0; r < RowCount; ++r)
            lists[size_t(r)].Assign(out.bytes[size_t(r)]);
        auto store = newStore();
        save(*store, lists, Position{});
        QFile f(Bench::folder().file(QStringLiteral("Pirum.ini")));
        f.open(QIODevice::ReadOnly);
        out.file = f.readAll();
        QSettings qs(Bench::folder().file(QStringLiteral("qsettings.ini")), QSettings::IniFormat);
        qsettingsSave(qs, out.texts, Position{});
        return out;
    }();
    return d;
}

// Compares bytes and order, so an entry lost, added, moved or converted differently makes it
// false.
bool sameAsData(const Lists& lists) {
    for (int r = 0; r < RowCount; ++r)
        if (lists[size_t(r)].ToVector() != data().bytes[size_t(r)]) return false;
    return true;
}

// One entry of the last list changes between saves, as after a day's use.
void touch(TStrings& items, int iteration) {
    // Entry 0 is replaced in place, so the count stays the same. Odd numbers put in "changed" and
    // even ones the original: the loops pass 1, 2, 3 and so on, which makes each save differ from
    // the one before, and a last call with 0 restores the data.
    items.Delete(0);
    items.Insert(0, iteration % 2 ? AnsiString("changed") : data().bytes[RowCount - 1][0]);
}

// Takes the collected messages and leaves the list empty, so an error is charged to the benchmark
// that caused it and not to the next one. The first message stands for the rest.
void checkErrors(benchmark::State& state) {
    const QStringList errors = std::exchange(Bench::folder().errors, {});
    if (!errors.isEmpty()) state.SkipWithError(errors.first().toUtf8().constData());
}

} // namespace

// True only when the file opened and the whole content was accepted. A first call here builds the
// data too, with the files that data() writes.
bool Bench::writeSettingsFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(data().file) == data().file.size();
}

// With people = 3 the file gets Count=3, Name1 to Name3, and the sections [User2] and [User3].
// With 1 it gets the [Users] section and no further lists.
bool Bench::writeFamilyFile(const QString& path, int people) {
    // The first person is the file's own sections, as the program writes
    // them; each other one has the same fourteen lists in [User2], ....
    QByteArray file = data().file;
    file += "[Users]\r\nCount=" + QByteArray::number(people) + "\r\nCurrent=1\r\n";
    for (int u = 1; u <= people; ++u)
        file += "Name" + QByteArray::number(u) + "=Person" + QByteArray::number(u) + "\r\n";
    // Starts at 2 because the first person's lists are already in the copied file.
    for (int u = 2; u <= people; ++u) {
        file += "[User" + QByteArray::number(u) + "]\r\n";
        for (int r = 0; r < RowCount; ++r) {
            // The row's own section name is dropped here: the 14 lists of a person share one
            // section, so the keys in Rows must differ from each other even where their sections
            // do.
            const QByteArray key = Rows[r].key;
            const auto& values = data().bytes[size_t(r)];
            file += key + ".Count=" + QByteArray::number(values.size()) + "\r\n";
            for (size_t i = 0; i < values.size(); ++i)
                file += key + "." + QByteArray::number(qulonglong(i)) + "=" +
                        QByteArray(values[i].data(), values[i].size()) + "\r\n";
        }
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size();
}

namespace {

// ---- Load ----

void settingsLoadTIniGT(benchmark::State& state) {
    data();
    Lists lists;
    Position pos;
    // Declared outside the loop so that the old store is destroyed in the paused part of the next
    // pass, not at the end of a timed one.
    std::unique_ptr<TIniGT> store;
    for (auto _ : state) {
        state.PauseTiming(); // the program keeps what it loaded: no teardown in the figure
        store.reset();
        for (TStringList& l : lists)
            l.Clear();
        state.ResumeTiming();
        store = newStore();
        load(*store, lists, pos);
    }
    // Checked once, after the loop, on what the last pass read; the comparison is not timed.
    if (!sameAsData(lists)) state.SkipWithError("the lists read back differ from the data");
    checkErrors(state);
}

// Goes through the window's own FormCreate, so the figure includes filling the 14 combo boxes,
// which settingsLoadTIniGT leaves out.
void settingsLoadTForm1(benchmark::State& state) {
    data();
    TForm1& form = Bench::form();
    for (auto _ : state) {
        state.PauseTiming();
        // A store that has not seen the file yet, and empty rows, as at start-up.
        form.IniGT1->SetFileName(form.IniGT1->FileName());
        for (int r = 0; r < RowCount; ++r)
            form.row(r).combo->Items()->Clear();
        state.ResumeTiming();
        form.FormCreate();
    }
    for (int r = 0; r < RowCount; ++r)
        if (form.row(r).combo->Items()->ToVector() != data().bytes[size_t(r)])
            state.SkipWithError("the rows read back differ from the data");
    checkErrors(state);
}

void settingsLoadQSettings(benchmark::State& state) {
    data();
    const QString path = Bench::folder().file(QStringLiteral("qsettings.ini"));
    std::array<QStringList, RowCount> texts;
    Position pos;
    // An optional lets one variable be destroyed in the pause and built anew in the timed part, so
    // opening the file counts and teardown does not.
    std::optional<QSettings> s;
    // Raised once a pass. Braced values are evaluated left to right, so both times of the file get
    // the same second: 1700000001 in the first pass, 1700000002 in the second.
    long stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        for (QStringList& l : texts)
            l.clear();
        // A new time stamp: QSettings reads the file again even when it kept it.
        const timespec times[2] = {{1700000000 + ++stamp, 0}, {1700000000 + stamp, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        state.ResumeTiming();
        s.emplace(path, QSettings::IniFormat);
        qsettingsLoad(*s, texts, pos);
    }
    if (texts != data().texts) state.SkipWithError("QSettings read back other data");
}

// The file's bytes read and split into lines; with Owned, also each value
// (what follows the "=") copied into a string of its own, the least a loader
// that hands out 140 000 texts does.
template <bool Owned> void settingsLoadFloor(benchmark::State& state) {
    data();
    const AnsiString path = QFile::encodeName(Bench::folder().file(QStringLiteral("Pirum.ini")));
    // These views point into the buffer of the current pass, which is freed when the pass ends.
    // After the loop the number of lines may be used, but not their text.
    std::vector<std::string_view> lines;
    std::vector<QByteArray> values;
    for (auto _ : state) {
        if (Owned) {
            state.PauseTiming(); // as the store's lists are emptied outside the figure
            values.clear();
            state.ResumeTiming();
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        ::fstat(fd, &st);
        // A plain new char[] leaves the memory unset, so the floor does not pay for zeroing bytes
        // that read overwrites at once.
        std::unique_ptr<char[]> bytes(new char[size_t(st.st_size)]);
        size_t got = 0;
        // One read may deliver less than was asked for, so it repeats until the size from fstat is
        // reached or read returns 0 or an error. The split below goes by got, the bytes that
        // really arrived.
        while (got < size_t(st.st_size)) {
            const ssize_t n = ::read(fd, bytes.get() + got, size_t(st.st_size) - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        ::close(fd);
        lines.clear();
        const char* p = bytes.get();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = nl ? nl : end;
            // Leaves out the carriage return: "a=1" followed by CR LF spans 4 bytes up to the
            // newline and is stored as 3. The test stop > p keeps an empty line from looking at
            // the byte before its start.
            lines.emplace_back(p, size_t(stop - p - (stop > p && stop[-1] == '\r')));
            p = stop + 1;
        }
        if (Owned) {
            for (std::string_view line : lines) {
                // The first "=" divides key from value, so a value may contain more of them. For
                // "JPName.0=x" eq is 8 and the length 10 - 8 - 1 = 1. Section headers without "="
                // give no value.
                const size_t eq = line.find('=');
                if (eq != std::string_view::npos)
                    values.emplace_back(line.data() + eq + 1, qsizetype(line.size() - eq - 1));
            }
        }
        // Nothing else in the loop uses the results, so these calls keep the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    if (lines.size() != size_t(data().file.count('\n'))) state.SkipWithError("lines miscounted");
}

// ---- Save ----

void settingsSaveTIniGT(benchmark::State& state) {
    data();
    Lists lists;
    Position pos;
    auto store = newStore();
    load(*store, lists, pos); // the program saves through the store that loaded
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(lists[RowCount - 1], ++iteration);
        state.ResumeTiming();
        save(*store, lists, pos);
    }
    // Puts the original first entry back and saves it untimed, so Pirum.ini again matches data()
    // for whatever runs next.
    touch(lists[RowCount - 1], 0);
    save(*store, lists, pos);
    checkErrors(state);
}

void settingsSaveTForm1(benchmark::State& state) {
    data();
    TForm1& form = Bench::form();
    // Here too the window loads before it saves, so FormClose works with a store that has read the
    // file.
    form.IniGT1->SetFileName(form.IniGT1->FileName());
    form.FormCreate();
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(*form.row(RowCount - 1).combo->Items(), ++iteration);
        state.ResumeTiming();
        form.FormClose();
    }
    touch(*form.row(RowCount - 1).combo->Items(), 0);
    form.FormClose();
    checkErrors(state);
}

void settingsSaveQSettings(benchmark::State& state) {
    data();
    // The copy shares its strings with data() until it is written to. The first change to entry 0
    // falls in the paused part and leaves data() as it was.
    std::array<QStringList, RowCount> texts = data().texts;
    Position pos;
    QSettings s(Bench::folder().file(QStringLiteral("qsettings.ini")), QSettings::IniFormat);
    s.value(QStringLiteral("Form/Position.X")); // loaded, as the store is
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        texts[RowCount - 1][0] =
            iteration++ % 2 ? QStringLiteral("changed") : data().texts[RowCount - 1][0];
        state.ResumeTiming();
        qsettingsSave(s, texts, pos);
    }
    qsettingsSave(s, data().texts, pos);
    // sync returns nothing; a failed write shows only in the status.
    if (s.status() != QSettings::NoError) state.SkipWithError("QSettings could not write");
}

// write may take part of the bytes: if 60 of 100 are accepted, p moves on by 60 and 40 are left
// for the next call. An empty array succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

void settingsSaveFloor(benchmark::State& state) {
    const QByteArray& bytes = data().file;
    const AnsiString path = QFile::encodeName(Bench::folder().file(QStringLiteral("floor.ini")));
    bool ok = true;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The old ok comes last on purpose: the write and the flush still run after an earlier
        // failure, and one failure keeps ok false to the end. fsync makes the figure include the
        // wait for the storage.
        ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    if (!ok) state.SkipWithError("write failed");
}

// The floor of an all-or-nothing save: a new file flushed, renamed over the
// old one, and the rename flushed.
void settingsSaveFloorAtomic(benchmark::State& state) {
    const QByteArray& bytes = data().file;
    const AnsiString path = QFile::encodeName(Bench::folder().file(QStringLiteral("floor.ini")));
    // Kept in the same folder as the target, since rename replaces a file in one step only within
    // one file system.
    const AnsiString temp = path + ".new";
    const AnsiString dir = QFile::encodeName(Bench::folder().path());
    bool ok = true;
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Flushed before the rename. In the other order, a crash could leave the real name on a
        // file whose bytes had not reached the disk.
        ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && ok;
        ::close(fd);
        ok = ::rename(temp.constData(), path.constData()) == 0 && ok;
        // A rename changes the folder and not the file, so it is the folder that has to be opened
        // and flushed.
        const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dfd);
        ::close(dfd);
    }
    if (!ok) state.SkipWithError("write failed");
}

} // namespace

// Registered in the order of the table: load, then save.
BENCHMARK(settingsLoadTIniGT)
    ->Name("settings/load/TIniGT")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsLoadTForm1)
    ->Name("settings/load/TForm1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsLoadQSettings)
    ->Name("settings/load/QSettings")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsLoadFloor<false>)
    ->Name("settings/load/floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsLoadFloor<true>)
    ->Name("settings/load/floor_owned")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Real time matters most for the saves: CPU time would leave out the wait for the disk.
BENCHMARK(settingsSaveTIniGT)
    ->Name("settings/save/TIniGT")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsSaveTForm1)
    ->Name("settings/save/TForm1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsSaveQSettings)
    ->Name("settings/save/QSettings")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsSaveFloor)
    ->Name("settings/save/floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(settingsSaveFloorAtomic)
    ->Name("settings/save/floor_atomic")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
