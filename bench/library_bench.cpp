// The archive library at a lifetime's scale: 10,000 records of 40 loggers, listed newest
// first as a whole, for one logger and by a text search, and the question an incremental
// download asks of each file in its folder. The target is a listing well under 100 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "image/archive_builder.h"
#include "library/archive_library.h"

namespace {

// With 40 loggers the 10,000 records come to 250 for each logger.
constexpr int kRecords = 10000;
constexpr int kLoggers = 40;

// One filled library shared by all the benchmarks below. The constructor makes the archive image
// once and derives every record from it, so the fill costs no archive building per record. The
// process id in the folder name keeps two runs at the same time apart.
struct BenchLibrary {
    std::filesystem::path folder;
    vs::ArchiveLibrary library;
    vs::ArchiveRecord sample;

    BenchLibrary() {
        folder = std::filesystem::temp_directory_path() /
                 ("vs-library-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        if (!library.Open((folder / "library.sqlite").string()).Ok())
            return;
        vs::ArchivePlan plan;
        plan.samples.assign(300, 0x40);
        vs::LoggerImage image;
        const vs::BuiltArchive built = vs::BuildArchive(plan);
        const std::vector<std::uint8_t> file = built.File();
        image.LoadImage(file.data(), file.size());
        vs::ReadFacts facts;
        facts.archiveNumber = 1;
        facts.currentArchive = 2;
        for (int i = 0; i < kRecords; ++i) {
            vs::ArchiveRecord r = vs::RecordOfSavedCopy(
                image, (folder / ("logger-" + std::to_string(i) + ".dtf")).string(), facts);
            // Serial and deployment together are unique: record 5000 gets serial 41000000 and
            // deployment 125, and record 5007 gets serial 41000007 with the same deployment.
            r.serial = 41000000 + static_cast<std::uint32_t>(i % kLoggers);
            r.deployment = static_cast<std::uint16_t>(i / kLoggers);
            // Starts lie an hour apart and each record lasts a day, so records of different
            // loggers overlap, while those of one logger start 40 hours apart and do not.
            r.startTime = 900000000 + static_cast<std::int64_t>(i) * 3600;
            r.endTime = r.startTime + 86400;
            // The 97 site names repeat through the records; "Site 42" lands on 103 of them.
            r.description = "Site " + std::to_string(i % 97);
            library.Save(r);
            if (i == kRecords / 2)
                sample = r;
        }
    }
    ~BenchLibrary() { std::filesystem::remove_all(folder); }
};

// The static is built on the first call and destroyed at exit, which removes the folder. A
// benchmark must call this before its loop, or the fill is timed.
BenchLibrary& Library() {
    static BenchLibrary library;
    return library;
}

void List(benchmark::State& state, const vs::RecordFilter& filter) {
    vs::ArchiveLibrary& library = Library().library;  // filled before the clock runs
    std::vector<vs::ArchiveRecord> out;
    for (auto _ : state) {
        if (!library.List(filter, out).Ok()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the library cannot be listed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["records"] = static_cast<double>(out.size());
}

void BM_ListAll(benchmark::State& state) {
    List(state, {});
}

void BM_ListOneLogger(benchmark::State& state) {
    vs::RecordFilter filter;
    filter.serial = 41000007;
    List(state, filter);
}

void BM_ListSearch(benchmark::State& state) {
    vs::RecordFilter filter;
    filter.search = "site 42";
    List(state, filter);
}

void BM_ProvenCopy(benchmark::State& state) {
    BenchLibrary& bench = Library();
    const vs::ArchiveRecord& r = bench.sample;
    std::optional<vs::ArchiveRecord> proof;
    for (auto _ : state) {
        bench.library.ProvenCopy(r.path, r.sha256, r.header, proof);
        benchmark::DoNotOptimize(proof);
    }
}

}  // namespace

// bench/record_figures.cpp reads these times as milliseconds and finds the listings by name, so a
// changed unit or name has to be changed there too.
BENCHMARK(BM_ListAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOneLogger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProvenCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
