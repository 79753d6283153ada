// A key press on a row with a long history: the Enter-key rule and
// RegisterText on the real window, for a history of 10 and of 100 000
// entries. The text typed is an existing entry in other letter case, so the
// rule finds it and nothing is added.
#include "Bench.h"

#include "Platform/Vcl/TComboBox.h"
#include "Unit1/TForm1.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <utility>

namespace {

constexpr int Row = 0;

// Row 1 with a history of `n` entries and, in its box, the last entry in
// capitals. False when the rule's meaning is not what the figures assume.
bool prepare(benchmark::State& state, int n) {
    TForm1& form = Bench::form();
    TComboBox* combo = form.row(Row).combo;
    combo->Items()->Assign(generatedHistory(100, n));
    combo->SetItemIndex(-1);
    combo->SetText(Cp932::decode(combo->Items()->Get(n - 1)).toUpper());
    QChar key(13);
    form.EnterKey(Row, key);
    if (key != QChar(13) || combo->Items()->Count() != n) {
        state.SkipWithError("Enter on an entry in other letter case added it");
        return false;
    }
    return true;
}

bool unchanged(benchmark::State& state, int n) {
    TComboBox* combo = Bench::form().row(Row).combo;
    // Nothing added, and the entry found is still the last one.
    if (combo->Items()->Count() != n ||
        combo->Text().compare(Cp932::decode(combo->Items()->Get(n - 1)), Qt::CaseInsensitive)) {
        state.SkipWithError("the history changed");
        return false;
    }
    if (!std::exchange(Bench::folder().errors, {}).isEmpty()) {
        state.SkipWithError("an error box was shown");
        return false;
    }
    return true;
}

// EnterKey with an ordinary character.
void rowsEnterKeyOrdinary(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!prepare(state, n)) return;
    TForm1& form = Bench::form();
    for (auto _ : state) {
        QChar key(u'a');
        form.EnterKey(Row, key);
        benchmark::DoNotOptimize(key);
    }
    unchanged(state, n);
}

// EnterKey with a carriage return on a text the history holds.
void rowsEnterKeyExisting(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!prepare(state, n)) return;
    TForm1& form = Bench::form();
    for (auto _ : state) {
        QChar key(13);
        form.EnterKey(Row, key);
        benchmark::DoNotOptimize(key);
    }
    unchanged(state, n);
}

// The register button on a text the history holds.
void rowsRegisterExisting(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!prepare(state, n)) return;
    TForm1& form = Bench::form();
    for (auto _ : state)
        form.RegisterText(Row);
    unchanged(state, n);
}

// A key typed into the drop-down as the toolkit delivers it, the whole way
// into the edit field: "a" and Backspace in turn, so the text stays.
void rowsKeyEventOrdinary(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!prepare(state, n)) return;
    TComboBox* combo = Bench::form().row(Row).combo;
    const QString before = combo->Text();
    bool typed = false;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                        typed ? QStringLiteral("\b") : QStringLiteral("a"));
        QCoreApplication::sendEvent(combo, &press);
        typed = !typed;
    }
    if (typed) {
        if (combo->Text() != before + u'a') state.SkipWithError("the key did not reach the box");
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QCoreApplication::sendEvent(combo, &back);
    }
    if (combo->Text() != before) state.SkipWithError("the text changed");
    unchanged(state, n);
}

// Enter pressed in the drop-down on a text the history holds.
void rowsKeyEventEnterExisting(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!prepare(state, n)) return;
    TComboBox* combo = Bench::form().row(Row).combo;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(combo, &press);
    }
    unchanged(state, n);
}

} // namespace

// Nine repetitions: the cheapest of these take nanoseconds, where the median
// needs more samples to settle.
BENCHMARK(rowsEnterKeyOrdinary)->Name("rows/EnterKey_ordinary")->Arg(10)->Arg(100000);
BENCHMARK(rowsEnterKeyExisting)->Name("rows/EnterKey_CR_existing")->Arg(10)->Arg(100000);
BENCHMARK(rowsRegisterExisting)->Name("rows/RegisterText_existing")->Arg(10)->Arg(100000);
BENCHMARK(rowsKeyEventOrdinary)->Name("rows/key_event_ordinary")->Arg(10)->Arg(100000);
BENCHMARK(rowsKeyEventEnterExisting)->Name("rows/key_event_Enter_existing")->Arg(10)->Arg(100000);
