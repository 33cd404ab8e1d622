// Cost of one caption lookup on the shipped language file. The lookup reads
// the file on every call, so this is what a page pays per caption.
#include "support/qtbenchmain.h"
#include "app/configapp.h"

namespace {

void UseShippedLanguageFile()
{
    GetConfigApp().m_strLangFile = QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng");
}

void LookUp(benchmark::State& state, const char* key)
{
    UseShippedLanguageFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetLangText(key));
}

} // namespace

// First key of the file, one from the middle, and one that is not there
// (which reads the whole file and falls back to the key).
BENCHMARK_CAPTURE(LookUp, early_key, "A010001");
BENCHMARK_CAPTURE(LookUp, middle_key, "F050013");
BENCHMARK_CAPTURE(LookUp, missing_key, "Z999999");

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
