// zelmar-auth-bench: what the owner's slow password digest costs on the UI thread at every owner
// login, unlock and password change, beside a baseline of the same number of bare SHA-256 digests.
#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include "users/auth.h"

namespace {

const QString password = QStringLiteral("owner-password");
const QString salt = QStringLiteral("abcdefghijklmnopqrstuv==");

void BM_StrongHash(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Auth::strongHash(password, salt));
}
BENCHMARK(BM_StrongHash)->Unit(benchmark::kMillisecond);

// Baseline: 20001 one-shot SHA-256 digests of 56 bytes, the least the slow digest can cost.
void BM_Sha256Baseline(benchmark::State& state) {
    QByteArray data(56, 'x');
    for (auto _ : state) {
        for (int i = 0; i < 20001; ++i)
            data.replace(0, 32, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_Sha256Baseline)->Unit(benchmark::kMillisecond);

// A stored user's password check, for comparison.
void BM_Hash(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Auth::hash(password, salt));
}
BENCHMARK(BM_Hash)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
