// A logger's record at a lifetime's scale, in process: the series of 100 full 64 KB archives
// of one logger (from the library's records to the CSV file on disk), the export of the same
// 100 files to CSV on every core, and the recording of 10,000 archive files in the library
// (what `library add` does for each). Prints its figures as JSON for bench_driver.
//
//   record_bench --work DIR [--reps N]
#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "archive/archive_file.h"
#include "archive/csv_writer.h"
#include "archive/file_io.h"
#include "archive/parallel_export.h"
#include "bench_archives.h"
#include "library/archive_library.h"
#include "library/recorded_deployments.h"
#include "median.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArchives = 100;
constexpr int kLibraryFiles = 10000;
constexpr std::uint32_t kSerial = 41000123;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int error = 0;
    if (fd >= 0) {
        vs::WriteAll(fd, bytes, length, error);
        ::close(fd);
    }
}

nlohmann::json Figure(const std::vector<double>& ms) {
    return {{"fastest_ms", *std::min_element(ms.begin(), ms.end())},
            {"median_ms", vs::bench::Median(ms)}};
}

// 100 consecutive deployments of one logger, each a full 64 KB archive of the eleven-
// measurement preset, a day apart.
std::vector<std::string> WriteArchives(const fs::path& dir) {
    const vs::bench::BenchPreset& preset = vs::bench::BenchPresets()[5];
    std::vector<std::string> paths;
    for (int d = 0; d < kArchives; ++d) {
        vs::BuiltArchive built = vs::bench::FullArchive(preset);
        // The deployment number and start lie outside the header checksum.
        built.memory[184] = static_cast<std::uint8_t>(d >> 8);
        built.memory[185] = static_cast<std::uint8_t>(d);
        const std::uint32_t start = 600000000u + static_cast<std::uint32_t>(d) * 200000u;
        for (int k = 0; k < 4; ++k)
            built.memory[186 + k] = static_cast<std::uint8_t>(start >> (24 - 8 * k));
        paths.push_back((dir / ("deployment-" + std::to_string(d) + ".dtf")).string());
        WriteBytes(paths.back(), built.memory.data(), built.usedLength);
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    int reps = 5;
    CLI::App app{"Series, parallel export and library figures"};
    app.add_option("--work", work, "Folder for the files")->required();
    app.add_option("--reps", reps, "Repetitions");
    CLI11_PARSE(app, argc, argv);
    const fs::path root = fs::path(work) / "record";
    fs::remove_all(root);
    fs::create_directories(root / "archives");
    fs::create_directories(root / "csv");
    fs::create_directories(root / "added");
    nlohmann::json out;
    const std::vector<std::string> inputs = WriteArchives(root / "archives");

    // The series: the library's deployments of the logger, their files read and proven,
    // joined, written as CSV on every core and saved.
    {
        vs::ArchiveLibrary library;
        if (!library.Open((root / "series.sqlite").string()).Ok())
            return 1;
        for (const std::string& input : inputs) {
            const vs::ArchiveFile file = vs::ReadArchiveFile(input);
            vs::ArchiveRecord record = vs::RecordOfAddedFile(*file.image, input);
            library.Save(record);
        }
        std::vector<double> ms;
        std::size_t rows = 0;
        std::size_t bytes = 0;
        for (int r = 0; r < reps; ++r) {
            const auto start = std::chrono::steady_clock::now();
            vs::LoggerRecord record;
            vs::RecordedDeployments(library, kSerial, {}, {}, record);
            const std::vector<vs::SeriesCopy> copies = vs::SeriesCopiesOf(record);
            const vs::LoggerSeries series = vs::BuildLoggerSeries(copies);
            vs::TableTextOptions options;
            options.threads = 0;
            std::string text;
            vs::WriteCsv(series.table, {}, options, text);
            WriteBytes((root / "series.csv").string(),
                       reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            ms.push_back(MsSince(start));
            rows = series.table.RowCount();
            bytes = text.size();
        }
        out["series"] = Figure(ms);
        out["series"]["archives"] = kArchives;
        out["series"]["rows"] = rows;
        out["series"]["csv_bytes"] = bytes;
    }

    // The 100 files exported on every core, each to its own CSV.
    {
        std::vector<double> ms;
        for (int r = 0; r < reps; ++r) {
            const auto start = std::chrono::steady_clock::now();
            vs::ExportFilesInParallel(
                inputs, {}, 0, [&](std::size_t i, const vs::ArchiveFile&, std::string& text) {
                    WriteBytes((root / "csv" / (std::to_string(i) + ".csv")).string(),
                               reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
                });
            ms.push_back(MsSince(start));
        }
        out["export_parallel"] = Figure(ms);
        out["export_parallel"]["archives"] = kArchives;
        out["export_parallel"]["inputs"] = (root / "archives").string();
        out["export_parallel"]["outputs"] = (root / "csv").string();
    }

    // 10,000 small archive files recorded one after the other, as `library add` finds them.
    {
        vs::ArchivePlan plan;
        plan.samples.assign(300, 0x40);
        for (int i = 0; i < kLibraryFiles; ++i) {
            plan.deployment = static_cast<std::uint16_t>(i);
            plan.startTime = 600000000u + static_cast<std::uint32_t>(i) * 3600u;
            const vs::BuiltArchive built = vs::BuildArchive(plan);
            WriteBytes((root / "added" / (std::to_string(i) + ".dtf")).string(),
                       built.memory.data(), built.usedLength);
        }
        vs::ArchiveLibrary library;
        if (!library.Open((root / "added.sqlite").string()).Ok())
            return 1;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& entry : fs::directory_iterator(root / "added")) {
            const vs::ArchiveFile file = vs::ReadArchiveFile(entry.path().string());
            if (file.image == nullptr)
                continue;
            vs::ArchiveRecord record = vs::RecordOfAddedFile(*file.image, entry.path().string());
            library.Save(record);
        }
        out["library_add"] = Figure({MsSince(start)});
        out["library_add"]["files"] = kLibraryFiles;
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}
