// The in-process benchmarks: the settings file at scale and the cost of a key
// press on a long history. Runs them as Google Benchmark does, then prints the
// medians side by side with their baselines (and, with --summary=FILE, writes
// that table as Markdown). --write-settings=FILE only writes the settings file
// of the benchmarks there; --write-family=FILE nine people's of those lists.
#include "Bench.h"

#include "Platform/Vcl/TApplication.h"
#include "Unit1/CopyFormats.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Keeps the median of every benchmark (or its one run, without repetitions),
// in milliseconds, while printing as usual.
class Collector : public benchmark::ConsoleReporter {
public:
    // The library calls this for each batch of finished runs. The times are kept first, then the
    // same runs go on to the console reporter, so the usual output is unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The key is the name the tables ask for: "formats/convert" with argument 3 becomes
            // "formats/convert/3". A failed run leaves its message under that key and no time.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            if (run.error_occurred) {
                errors[name] = run.error_message;
                continue;
            }
            // Wall-clock time where the benchmark asks for it (file I/O), else CPU time,
            // which other load on the machine disturbs less.
            const double t = run.run_name.time_type == "real_time" ? run.GetAdjustedRealTime()
                                                                   : run.GetAdjustedCPUTime();
            // The multiplier is the number of units in a second: 2500 µs / 1e6 * 1e3 = 2.5 ms.
            const double ms = t / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            // Of the aggregates only the median is kept; mean and deviation are dropped. emplace
            // does not overwrite, so of several plain runs the first one stays.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianMs[name] = ms;
            else if (run.run_type == Run::RT_Iteration)
                firstMs.emplace(name, ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median wins over the single run. A benchmark that was filtered out or failed gives NaN,
    // which passes through the arithmetic and which the tables show as a dash or "no result".
    double ms(const std::string& name) const {
        if (auto it = medianMs.find(name); it != medianMs.end()) return it->second;
        if (auto it = firstMs.find(name); it != firstMs.end()) return it->second;
        return NAN;
    }

    std::map<std::string, double> medianMs;
    std::map<std::string, double> firstMs;
    std::map<std::string, std::string> errors;
};

// NaN is caught here, so callers can format a missing figure without asking first.
std::string fixed(double v, int digits) {
    if (std::isnan(v)) return "—";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// How many times b is contained in a: 30 against 120 gives 0.25×, so below 1 means that a is the
// faster.
std::string ratio(double a, double b) {
    return fixed(a / b, 2) + "×";
}

// For a value that did not meet its goal; the caller decides that. 12 against 10 gives r = 1.2 and
// "by 20 %", 30 against 10 gives "3.0× the limit": from twice the goal on, a factor reads better
// than a percentage.
std::string missedBy(double value, double goal, const char* what) {
    char buf[128];
    const double r = value / goal;
    if (r >= 2)
        std::snprintf(buf, sizeof buf, "**missed** %s: %.1f× the limit", what, r);
    else
        std::snprintf(buf, sizeof buf, "**missed** %s by %.0f %%", what, (r - 1) * 100);
    return buf;
}

std::string settingsTable(const Collector& c) {
    std::ostringstream md;
    md << "### Settings file: 14 lists × 10 000 entries (Japanese and ASCII mixed)\n\n"
       << "| operation | TIniGT | QSettings (INI) | floor | vs QSettings | vs floor | goal | "
          "result |\n"
       << "|---|---:|---:|---:|---:|---:|---|---|\n";
    struct Line {
        const char* label;
        const char* ours;
        const char* step;
    };
    // The step picks the QSettings and floor figures a line is compared with, so both load lines
    // share one pair and both save lines the other.
    const Line lines[] = {
        {"load into TStringList", "settings/load/TIniGT", "load"},
        {"load into the window's rows (`FormCreate`)", "settings/load/TForm1", "load"},
        {"save from TStringList", "settings/save/TIniGT", "save"},
        {"save from the window's rows (`FormClose`)", "settings/save/TForm1", "save"},
    };
    for (const Line& l : lines) {
        const std::string step = l.step;
        const double ours = c.ms(l.ours);
        const double qs = c.ms("settings/" + step + "/QSettings");
        const double floor = c.ms("settings/" + step + "/floor");
        std::string result;
        // Must come before the comparison: NaN compares false with everything, and a missing
        // figure would be reported as a missed goal. A missing floor also gives "no result",
        // though the verdict itself uses only the other two.
        if (std::isnan(ours) || std::isnan(qs) || std::isnan(floor)) {
            result = "no result";
        } else {
            // The floor is there to compare with, not a goal any more.
            result = ours * 5 <= qs ? "met" : missedBy(ours, qs / 5, "(5× faster than QSettings)");
        }
        md << "| " << l.label << " | " << fixed(ours, 1) << " ms | " << fixed(qs, 1) << " ms | "
           << fixed(floor, 1) << " ms | " << ratio(ours, qs) << " | " << ratio(ours, floor)
           << " | at least 5× faster than QSettings | " << result << " |\n";
    }
    // These two appear only in the text under the table and decide no result; if one is missing, a
    // dash stands in its place.
    const double owned = c.ms("settings/load/floor_owned");
    const double atomic = c.ms("settings/save/floor_atomic");
    md << "\nFloor: load = `read()` of the file's bytes and a split into lines (string views); "
          "save = `write()` of the same bytes and `fsync()`. Two more floors for context: "
          "the load floor with every value also copied into a string of its own (what any "
          "loader that hands out the texts does) takes "
       << fixed(owned, 1)
       << " ms (store's load from TStringList: " << ratio(c.ms("settings/load/TIniGT"), owned)
       << " of it); the floor of an all-or-nothing save (a temporary file flushed, renamed over "
          "the old one, the folder flushed, as the store saves) takes "
       << fixed(atomic, 1)
       << " ms (store's save from TStringList: " << ratio(c.ms("settings/save/TIniGT"), atomic)
       << " of it). Every save changes one entry; QSettings keeps its own file of the same "
          "data (UTF-8).\n";
    return md.str();
}

// Nanoseconds below a microsecond, else microseconds.
std::string perKey(double ms) {
    // Takes milliseconds: 0.0005 becomes "500.0 ns", 0.25 becomes "250.00 µs".
    if (std::isnan(ms)) return "—";
    return ms < 1e-3 ? fixed(ms * 1e6, 1) + " ns" : fixed(ms * 1e3, 2) + " µs";
}

std::string rowsTable(const Collector& c) {
    std::ostringstream md;
    md << "### A key press on row 1: history of 10 against 100 000 entries\n\n"
       << "| per key press | 10 entries | 100 000 entries | ratio | goal | result |\n"
       << "|---|---:|---:|---:|---|---|\n";
    struct Line {
        const char* label;
        const char* name;
    };
    const Line lines[] = {
        {"`EnterKey`, ordinary character", "rows/EnterKey_ordinary"},
        {"`EnterKey`, CR on an existing text (other case)", "rows/EnterKey_CR_existing"},
        {"`RegisterText`, existing text (other case)", "rows/RegisterText_existing"},
        {"key event into the box (\"a\" / Backspace)", "rows/key_event_ordinary"},
        {"Enter key event, existing text", "rows/key_event_Enter_existing"},
    };
    for (const Line& l : lines) {
        const std::string name = l.name;
        // The suffix is the benchmark's argument, the length of the history, as ReportRuns()
        // joined it to the name.
        const double small = c.ms(name + "/10");
        const double large = c.ms(name + "/100000");
        std::string result;
        if (std::isnan(small) || std::isnan(large)) {
            result = "no result";
        } else {
            // The two goals are tested apart, and a line can miss both; the texts are then joined
            // with "; ". For 0.002 ms and 0.005 ms the ratio is 2.5, and 2.5 / 1.5 = 1.67 gives
            // "by 67 %", while the 1 ms limit is kept.
            if (large / small > 1.5) result += missedBy(large / small, 1.5, "(flat)");
            if (large >= 1.0)
                result += (result.empty() ? "" : "; ") + missedBy(large, 1.0, "(1 ms)");
            if (result.empty()) result = "met";
        }
        md << "| " << l.label << " | " << perKey(small) << " | " << perKey(large) << " | "
           << ratio(large, small) << " | ≤ 1.5×, < 1 ms | " << result << " |\n";
    }
    md << "\nCPU time per key press. The text in the box is the history's last entry in "
          "capitals: the rule finds it (letter case ignored) and nothing is added, which each "
          "benchmark checks.\n";
    return md.str();
}

std::string formatsTable(const Collector& c) {
    std::ostringstream md;
    md << "### Copy formats: one conversion of a 1 000-character text\n\n"
       << "| format | time | goal | result |\n"
       << "|---|---:|---|---|\n";
    // In the order of CopyFormats::Format.
    const char* names[] = {"半角",
                           "全角",
                           "カタカナ",
                           "ひらがな",
                           "半角カナ",
                           "区切りなし",
                           "半角で区切りなし",
                           "標準文字",
                           "1番目",
                           "2番目",
                           "3番目",
                           "満年齢",
                           "西暦",
                           "和暦",
                           "数字8桁",
                           "年/月/日",
                           "年",
                           "月",
                           "日"};
    // A format added before Day without a name here stops the build. Only the count is checked:
    // names in another order would compile and label the wrong times.
    static_assert(std::size(names) == size_t(CopyFormats::Format::Day) + 1);
    for (int f = 0; f < int(std::size(names)); ++f) {
        // The index is the format's number, which the benchmark was registered with as its
        // argument, so names[f] and the time belong together.
        const double ms = c.ms("formats/convert/" + std::to_string(f));
        const std::string result = std::isnan(ms) ? "no result"
                                   : ms < 0.1     ? "met"
                                                  : missedBy(ms, 0.1, "(0.1 ms)");
        md << "| " << names[f] << " | " << perKey(ms) << " | < 0.1 ms | " << result << " |\n";
    }
    md << "\nCPU time. The text mixes widths, kana, separators and variant characters and ends "
          "in a date; the "
          "transliterators and the calendar are built before the timing (once per run, on the "
          "first use).\n";
    return md.str();
}

std::string postalTable(const Collector& c) {
    std::ostringstream md;
    const double first = c.ms("postal/first_lookup"), next = c.ms("postal/lookup");
    // NaN is asked first here too, as v < goal would be false for it and end in missedBy().
    auto result = [](double v, double goal) {
        return std::isnan(v) ? std::string("no result")
               : v < goal    ? std::string("met")
                             : missedBy(v, goal, "");
    };
    md << "### Postal code to address\n\n"
       << "| look-up | time | goal | result |\n|---|---:|---|---|\n"
       << "| first (reads the table) | " << fixed(first, 1) << " ms | < 50 ms | "
       << result(first, 50) << " |\n"
       << "| after the first | " << perKey(next) << " | < 1 ms | " << result(next, 1) << " |\n"
       << "\nThe first look-up in wall-clock time, the others in CPU time. The table is "
          "read at the first look-up only, so start-up (above) does not include it.\n";
    return md.str();
}

// Points to the local object in main(), which sets it before any benchmark runs. folder() and
// form() dereference it unchecked, so they must not be called earlier.
WindowFixture* fixture = nullptr;

} // namespace

ProgramFolder& Bench::folder() {
    return *fixture->folder;
}

TForm1& Bench::form() {
    // Built on demand, so a run that only writes a file, or whose benchmarks never ask for the
    // window, does not pay for it.
    if (!fixture->form) fixture->showWindow();
    return *fixture->form;
}

int main(int argc, char** argv) {
    std::string summaryFile, settingsFile, familyFile;
    // argv[0] stays, so the kept arguments start at 1. They are moved down in place; kept never
    // passes i, so no unread argument is overwritten. With "--summary=a.md
    // --benchmark_filter=rows" the filter moves to argv[1] and argc becomes 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind() from position 0 can match only at the start, so this asks for a prefix; the
        // number in substr() is that prefix's length and must change with it.
        if (a.rfind("--summary=", 0) == 0)
            summaryFile = a.substr(10);
        else if (a.rfind("--write-settings=", 0) == 0)
            settingsFile = a.substr(17);
        else if (a.rfind("--write-family=", 0) == 0)
            familyFile = a.substr(15);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    // The platform is chosen while QApplication is constructed, so this has to come first. A value
    // already set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is told of the program name alone, so the benchmark options stay in argv for the library.
    // QApplication keeps a reference to this count, which therefore must outlive it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TApplication application;
    // Declared after the two application objects and so destroyed before them: widgets must not
    // outlive QApplication.
    WindowFixture window;
    window.folder = std::make_unique<ProgramFolder>();
    fixture = &window;
    // The writing modes return before the benchmark library is started. If both are given, only
    // the family file is written.
    if (!familyFile.empty())
        return Bench::writeFamilyFile(QString::fromStdString(familyFile), 9) ? 0 : 1;
    if (!settingsFile.empty()) {
        // Only the file, for the whole-program start-up with long histories.
        return Bench::writeSettingsFile(QString::fromStdString(settingsFile)) ? 0 : 1;
    }

    // Initialize() takes the options it knows out of argv; whatever is left is a mistyped one, and
    // the run ends with 1 instead of measuring something unintended.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::string md;
    // When nothing ran, as with a filter that matches nothing, the tables would hold only dashes
    // and are left out.
    if (collector.medianMs.size() + collector.firstMs.size() + collector.errors.size() > 0)
        md = settingsTable(collector) + "\n" + rowsTable(collector) + "\n" +
             formatsTable(collector) + "\n" + postalTable(collector);
    for (const auto& [name, message] : collector.errors)
        md += "\nError in " + name + ": " + message + "\n";
    std::printf("\n%s", md.c_str());
    if (!summaryFile.empty()) std::ofstream(summaryFile) << md;
    // Only a benchmark that reported an error makes the exit code 1; a missed goal shows in the
    // tables and still ends with 0.
    return collector.errors.empty() ? 0 : 1;
}
