// One copy-format conversion of a 1 000-character text, for every format.
// The text mixes widths, kana, separators, variant characters and ends in a
// date, so every conversion has work to do.
#include "Unit1/CopyFormats.h"

#include <benchmark/benchmark.h>

namespace {

QString thousandCharacters() {
    const QString piece =
        QStringLiteral("ヤマダ　タロウ やまだ ｶﾞｯｺｳ ＡＢＣ１２３ー４５６ abc 03-1234-5678 ㈱髙 ");
    QString text;
    while (text.size() < 1000)
        text += piece;
    const QString date = QStringLiteral("平成12年4月1日");
    text.truncate(1000 - date.size());
    return text + date;
}

void formatsConvert(benchmark::State& state) {
    const auto format = CopyFormats::Format(state.range(0));
    const QString text = thousandCharacters();
    const QDate today(2025, 2, 28);
    if (!CopyFormats::Convert(format, text, today)) { // also builds what it needs once
        state.SkipWithError("the conversion does not apply to the text");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyFormats::Convert(format, text, today));
}

} // namespace

BENCHMARK(formatsConvert)->Name("formats/convert")->DenseRange(0, int(CopyFormats::Format::Day));
