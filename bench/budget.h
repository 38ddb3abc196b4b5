#pragma once

#include <benchmark/benchmark.h>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::bench {

// The benchmark take: 36,000 frames of body, both hands and face, built once.
const MotionData& BenchmarkTake();

// Seconds to allocate and copy the frames of the benchmark take, measured
// once in this run: the unit of every budget.
double OneCopySeconds();

// Reports a benchmark's time per iteration as a ratio to one copy ("copies").
void ReportCopies(benchmark::State& state, double secondsPerIteration);

// The same, beside the budget's limit ("limit"); "within" is 1 when it holds.
void ReportBudget(benchmark::State& state, double secondsPerIteration, double limitInCopies);

}  // namespace KSVodoRoviv::bench
