// CSV and BVH export against printf: a whole export with everything selected
// may take at most half (CSV) or all (BVH) of the time snprintf needs just to
// format the same number of values.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "budget.h"
#include "export/bvh_export_state.h"
#include "export/bvh_writer.h"
#include "export/csv_writer.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr int kFrames = 3600;
constexpr double kCsvLimit = 0.5;
constexpr double kBvhLimit = 1.0;
// Per frame: the time, 23 body joints with 16 values, 19 joints of each hand
// with 7, and 52 face weights.
constexpr int kCsvValuesPerRow = 23 * 16 + 2 * 19 * 7 + 52;
constexpr int kBvhValuesPerLine = 6 + 3 * (22 + 2 * 19);

MotionData FirstFrames() {
  MotionData md = BenchmarkTake();  // the frame arrays stay the benchmark's
  md.frameCount = std::min(md.frameCount, kFrames);
  return md;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// snprintf of the values of the take, one row at a time, as the export would.
double PrintfSeconds(const MotionData& md, int valuesPerRow, const char* format) {
  const auto start = std::chrono::steady_clock::now();
  char buffer[64];
  std::size_t total = 0;
  const double* source = &md.body[0].segmentQuat[0][0];
  for (int i = 0; i < md.frameCount; ++i) {
    const double* values = reinterpret_cast<const double*>(&md.body[i]);
    for (int v = 0; v < valuesPerRow; ++v) {
      total += static_cast<std::size_t>(
          std::snprintf(buffer, sizeof buffer, format, values[v % 200] + source[v % 92]));
    }
  }
  benchmark::DoNotOptimize(total);
  return Seconds(start);
}

void Report(benchmark::State& state, double exportSeconds, double printfSeconds, double limit) {
  const double ratio = exportSeconds / printfSeconds;
  state.counters["of_printf"] = ratio;
  state.counters["limit"] = limit;
  state.counters["within"] = ratio <= limit ? 1.0 : 0.0;
}

void CsvExportAgainstPrintf(benchmark::State& state) {
  const MotionData md = FirstFrames();
  const int parts[4] = {1, 1, 1, 1};
  const int quantities[5] = {1, 1, 1, 1, 1};
  const std::string path = OutputPath("kinosdk_bench.csv");
  double exportSeconds = 0.0, printfSeconds = 0.0;
  for (auto _ : state) {
    PartFlags flags{};
    ExportRunState run;
    const auto start = std::chrono::steady_clock::now();
    WriteCsv(path, md, parts, quantities, flags, run);
    const double s = Seconds(start);
    state.SetIterationTime(s);
    exportSeconds += s;
    printfSeconds += PrintfSeconds(md, kCsvValuesPerRow + 1, "%f,");
  }
  std::filesystem::remove(path);
  Report(state, exportSeconds, printfSeconds, kCsvLimit);
}
BENCHMARK(CsvExportAgainstPrintf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BvhExportAgainstPrintf(benchmark::State& state) {
  const MotionData md = FirstFrames();
  const std::string path = OutputPath("kinosdk_bench.bvh");
  static BvhExportState bvh;
  double exportSeconds = 0.0, printfSeconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    WriteBvhFile(path, md, 0, 3, bvh);
    const double s = Seconds(start);
    state.SetIterationTime(s);
    exportSeconds += s;
    printfSeconds += PrintfSeconds(md, kBvhValuesPerLine, "%.2f ");
  }
  std::filesystem::remove(path);
  Report(state, exportSeconds, printfSeconds, kBvhLimit);
}
BENCHMARK(BvhExportAgainstPrintf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
