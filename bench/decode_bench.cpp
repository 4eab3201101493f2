// Decoding a full 64 KB archive in process: LoadImage alone, and LoadImage followed by every
// measurement of every sample, value by value (SampleValue) and row by row (SampleValues),
// for each preset layout and one wrapped ring, whose samples are found round the marker.
// The target is under 10 ms per archive on one core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_archives.h"
#include "image/logger_image.h"

namespace {

using vs::bench::BenchPresets;
using vs::bench::FullArchive;

void SetPresetLabel(benchmark::State& state, const vs::bench::BenchPreset& preset, bool wrapped) {
    state.SetLabel(std::string(preset.label) + (wrapped ? ", wrapped" : ""));
}

void SetCounters(benchmark::State& state, std::uint32_t points, std::uint32_t measurements) {
    using benchmark::Counter;
    state.counters["points"] = points;
    state.counters["measurements"] = measurements;
    state.counters["samples_per_s"] = Counter(points, Counter::kIsIterationInvariantRate);
    state.counters["values_per_s"] =
        Counter(static_cast<double>(points) * measurements, Counter::kIsIterationInvariantRate);
}

void BM_LoadImage(benchmark::State& state) {
    const auto& preset = BenchPresets()[static_cast<std::size_t>(state.range(0))];
    const bool wrapped = state.range(1) != 0;
    const std::vector<std::uint8_t> file = FullArchive(preset, wrapped).File();
    for (auto _ : state) {
        vs::LoggerImage image;
        const vs::ResultCode result = image.LoadImage(file.data(), file.size());
        if (result != vs::rc::kOk) {
            state.SkipWithError("LoadImage refused the archive");
            break;
        }
        benchmark::DoNotOptimize(image.UsedLength());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    SetPresetLabel(state, preset, wrapped);
}

// Loads the preset's archive and sums every value `walk` computes from it, per iteration.
template <typename Walk>
void DecodeArchive(benchmark::State& state, Walk walk) {
    const auto& preset = BenchPresets()[static_cast<std::size_t>(state.range(0))];
    const bool wrapped = state.range(1) != 0;
    const std::vector<std::uint8_t> file = FullArchive(preset, wrapped).File();
    std::uint32_t points = 0;
    std::uint32_t measurements = 0;
    for (auto _ : state) {
        vs::LoggerImage image;
        if (image.LoadImage(file.data(), file.size()) != vs::rc::kOk) {
            state.SkipWithError("LoadImage refused the archive");
            break;
        }
        points = image.PointCount();
        measurements = image.Layout()->MeasurementCount();
        benchmark::DoNotOptimize(walk(image, points, measurements));
    }
    SetCounters(state, points, measurements);
    SetPresetLabel(state, preset, wrapped);
}

// Value by value through SampleValue, row by row as a caller that wants every value walks the
// archive.
void BM_DecodeArchive(benchmark::State& state) {
    DecodeArchive(
        state, [](const vs::LoggerImage& image, std::uint32_t points, std::uint32_t measurements) {
            float sum = 0.0f;
            for (std::uint32_t i = 0; i < points; ++i) {
                for (std::uint32_t m = 0; m < measurements; ++m)
                    sum += image.SampleValue(i, m);
            }
            return sum;
        });
}

// A row at a time through SampleValues, as the export does: each sample is found and
// unpacked once for all its measurements.
void BM_DecodeRows(benchmark::State& state) {
    DecodeArchive(
        state, [](const vs::LoggerImage& image, std::uint32_t points, std::uint32_t measurements) {
            std::vector<float> row(measurements);
            float sum = 0.0f;
            for (std::uint32_t i = 0; i < points; ++i) {
                image.SampleValues(i, row);
                for (const float v : row)
                    sum += v;
            }
            return sum;
        });
}

void AllPresets(benchmark::internal::Benchmark* b) {
    for (std::size_t p = 0; p < BenchPresets().size(); ++p)
        b->Args({static_cast<long>(p), 0});
}

}  // namespace

BENCHMARK(BM_LoadImage)->Apply(AllPresets)->Args({4, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeArchive)->Apply(AllPresets)->Args({4, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRows)->Apply(AllPresets)->Args({4, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
