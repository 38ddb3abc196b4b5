#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kinovar/kinovar.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::bench {

// The benchmark take: 36,000 frames of body, both hands and face, built once.
const MotionData& BenchmarkTake();

// Seconds to allocate and copy the frames of the benchmark take, measured
// once in this run: the unit of every budget.
double OneCopySeconds();

// Where a benchmark writes the file `name`: a folder of this run's own in the
// temporary folder, removed when the run ends, so that runs side by side do
// not write over each other's files.
std::string OutputPath(const std::string& name);

// Reports a benchmark's time per iteration as a ratio to one copy ("copies").
void ReportCopies(benchmark::State& state, double secondsPerIteration);

// The same, beside the budget's limit ("limit"); "within" is 1 when it holds.
void ReportBudget(benchmark::State& state, double secondsPerIteration, double limitInCopies);

// For a benchmark over a share of the take (state.range(0), in percent): the
// whole take is held to the limit; a part reports its copies only, so that
// the parts show how the time grows with the frames. A fixed cost, such as
// reading a model, stays in every part.
void ReportShareOfBudget(benchmark::State& state, double secondsPerIteration,
                         double wholeTakeLimit);

// Runs `step` on a fresh copy of the benchmark take in every iteration and reports its mean
// time beside the limit. `prepare` readies the copy before the clock starts.
template <typename Prepare, typename Step>
void TimeOnTakeCopies(benchmark::State& state, double limitInCopies, Prepare&& prepare,
                      Step&& step) {
  double seconds = 0.0;
  for (auto _ : state) {
    MotionData take{};
    CopyMotionData(&take, &BenchmarkTake());
    prepare(take);
    const auto start = std::chrono::steady_clock::now();
    step(take);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    FreeMotionData(&take);
  }
  ReportBudget(state, seconds / static_cast<double>(state.iterations()), limitInCopies);
}

template <typename Step>
void TimeOnTakeCopies(benchmark::State& state, double limitInCopies, Step&& step) {
  TimeOnTakeCopies(
      state, limitInCopies, [](MotionData&) {}, step);
}

}  // namespace KSVodoRoviv::bench
