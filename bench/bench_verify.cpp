// The game's checks on itself are run by hand and by every test run, so they
// must stay quick: the whole self-test, and a soak run of a hundred thousand
// actions, each well under ten seconds in a release build.
#include <benchmark/benchmark.h>
#include "rules/kd_hooks.h"
#include "verify/kd_selftest.h"
#include "verify/kd_soak.h"

namespace {

void BM_selftest_whole(benchmark::State &state) {
    int failed = 0;
    for (auto _ : state) failed = kd_selftest(nullptr, nullptr);
    state.counters["failed"] = failed;
    kd_rules_set_hooks(nullptr);
}
BENCHMARK(BM_selftest_whole)->Unit(benchmark::kSecond)->Iterations(1);

void BM_soak_100000(benchmark::State &state) {
    int result = 0;
    for (auto _ : state) result = kd_soak_run(1, 100000, nullptr, nullptr);
    state.counters["failed"] = result;
    kd_rules_set_hooks(nullptr);
}
BENCHMARK(BM_soak_100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
