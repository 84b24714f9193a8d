// What a keystroke or a frame costs the sign-in views: typing into the e-mail field in
// create-account mode (normalised and compared each time), the password rule on a long password,
// the rows of a flower's art and the seed button's glyph.

#include "viewmodels/FlowerViewModel.h"
#include "viewmodels/SeedButtonModel.h"
#include "viewmodels/SignInText.h"
#include "viewmodels/SignInViewModel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quilm;

void EmailKeystroke(benchmark::State& state) {
    SignInViewModel form;
    const QString base = QStringLiteral("  Someone.With.A.Long.Name@Example.COM");
    int i = 0;
    for (auto _ : state) {
        form.setEmail(base + QChar(u'a' + (i++ % 26)));
        benchmark::DoNotOptimize(form.canSubmit());
        benchmark::DoNotOptimize(form.flowerSeed());
    }
}
BENCHMARK(EmailKeystroke);

void PasswordRule(benchmark::State& state) {
    const QString password = QString::fromUtf8("e\u0301\U0001F33C").repeated(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(isLongEnoughPassword(password));
}
BENCHMARK(PasswordRule)->Arg(8)->Arg(256);

void FlowerRows(benchmark::State& state) {
    FlowerViewModel view;
    view.setSeed(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.rows());
}
BENCHMARK(FlowerRows);

void SeedButtonGlyph(benchmark::State& state) {
    SeedButtonModel button;
    button.setFlowerSeed(QStringLiteral("ann@example.com"));
    button.setPhase(SeedButtonModel::Bloomed);
    for (auto _ : state)
        benchmark::DoNotOptimize(button.glyph());
}
BENCHMARK(SeedButtonGlyph);

} // namespace
