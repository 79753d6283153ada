// The postal-code look-up: the first one, which reads the table, and the ones
// after it, over codes spread across the table.
#include "Postal/PostalCodes.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

const QString Table = QStringLiteral(PIRUM_POSTAL_TABLE);
const QString Codes[] = {QStringLiteral("100-0001"), QStringLiteral("４３０－０９３３"),
                         QStringLiteral("0600042"),  QStringLiteral("011-0951"),
                         QStringLiteral("9071801"),  QStringLiteral("1234567")};

// Each iteration drops the table and looks one code up: the load included.
void postalFirstLookup(benchmark::State& state) {
    bool available = false;
    for (auto _ : state) {
        const PostalCodes::Directory codes(Table);
        benchmark::DoNotOptimize(codes.Lookup(Codes[0]));
        available = codes.Available();
    }
    if (!available) state.SkipWithError("no postal-code table");
    state.counters["file_bytes"] = double(QFileInfo(Table).size());
}

void postalLookup(benchmark::State& state) {
    const PostalCodes::Directory codes(Table);
    if (codes.Lookup(Codes[0]).isEmpty()) {
        state.SkipWithError("no postal-code table");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(codes.Lookup(Codes[i++ % std::size(Codes)]));
}

} // namespace

BENCHMARK(postalFirstLookup)
    ->Name("postal/first_lookup")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(postalLookup)->Name("postal/lookup")->Unit(benchmark::kMicrosecond);
