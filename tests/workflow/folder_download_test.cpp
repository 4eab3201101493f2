// The download into a folder on the simulated line: every archive stored as it arrives and
// known the next time, nothing clobbered (a forced store not even over its own files), and
// the failure that decides how the download ended.
#include "workflow/folder_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "support/scratch_folder.h"
#include "workflow/small_logger.h"

namespace vs {
namespace {

EmulatorConfig Logger(const std::vector<std::string>& arguments) {
    return test::SmallLogger(arguments);
}

// Sets `stop` once the run is well into its second archive.
class StopInRowOne : public NoProgress {
public:
    explicit StopInRowOne(std::atomic<bool>& stop) : stop_(stop) {}
    void SetPos(std::int32_t position) override {
        if (position > 150)
            stop_ = true;
    }

private:
    std::atomic<bool>& stop_;
};

// Takes the folder away (renames it) once the run is well into its second archive.
class FolderGoneInRowOne : public NoProgress {
public:
    FolderGoneInRowOne(std::filesystem::path folder, std::filesystem::path away)
        : folder_(std::move(folder)), away_(std::move(away)) {}
    void SetPos(std::int32_t position) override {
        if (position > 150 && !std::filesystem::exists(away_))
            std::filesystem::rename(folder_, away_);
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path away_;
};

class FolderDownload : public test::ScratchFolder {
protected:
    DownloadRequest Request(const std::string& nameTemplate = "archive-{archive}.dtf") const {
        DownloadRequest request;
        request.port = 1;
        request.folder = folder_.string();
        request.nameTemplate = nameTemplate;
        return request;
    }
    DownloadReport Download(const EmulatorConfig& config, const DownloadRequest& request,
                            RetrievalProgress* progress = nullptr) {
        LoggerModel logger(config);
        SimulatedLine line(&logger);
        NoProgress silent;
        DownloadReport report =
            DownloadToFolder(line.Factory(), request, progress ? *progress : silent);
        bytesHeard_ = logger.Counters().bytesReceived;
        return report;
    }
    static std::vector<std::uint8_t> FileOf(const ArchiveSlot& slot) {
        return {slot.image->Data(), slot.image->Data() + slot.image->UsedLength()};
    }

    std::uint64_t bytesHeard_ = 0;
};

TEST_F(FolderDownload, StoresEveryArchiveAndKnowsItTheNextTime) {
    const EmulatorConfig config = Logger({});
    const DownloadReport first = Download(config, Request());
    ASSERT_EQ(first.end, DownloadEnd::kComplete) << first.error;
    EXPECT_EQ(first.result, rc::kOk);
    EXPECT_TRUE(first.EveryArchiveInFolder());
    std::set<std::string> names;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const std::string name =
            "archive-" + std::to_string(*first.slots.ArchiveNumberOfRow(k)) + ".dtf";
        EXPECT_EQ(first.rows[k].status, RowStatus::kSaved) << k;
        EXPECT_EQ(first.rows[k].path, Path(name));
        EXPECT_EQ(ReadBytes(Path(name)), FileOf(first.slots[k])) << k;
        names.insert(name);
    }
    EXPECT_EQ(Names(), names);
    const std::uint64_t firstHeard = bytesHeard_;

    // Again: the archives the folder holds are known by their headers, their data not read.
    const DownloadReport again = Download(config, Request());
    ASSERT_EQ(again.end, DownloadEnd::kComplete) << again.error;
    EXPECT_LT(bytesHeard_, firstHeard);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        EXPECT_EQ(again.rows[k].status, RowStatus::kUnchanged) << k;
        EXPECT_EQ(again.rows[k].path, first.rows[k].path) << k;
        EXPECT_EQ(again.slots[k].known, k != 0) << k;
    }

    // Read in full, every archive still matches its file.
    DownloadRequest all = Request();
    all.readAll = true;
    const DownloadReport full = Download(config, all);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        EXPECT_FALSE(full.slots[k].known) << k;
        EXPECT_EQ(full.rows[k].status, RowStatus::kUnchanged) << k;
    }
    EXPECT_EQ(Names(), names);
}

// Every archive of a logger gives the same {serial}: a forced download replaces the file of
// an earlier run, then never one of its own, and without force nothing is replaced at all.
TEST_F(FolderDownload, AForcedStoreNeverReplacesAFileItWroteItself) {
    const EmulatorConfig config = Logger({});
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        DownloadRequest request = Request("{serial}.dtf");
        request.force = force;
        const std::string serial = std::to_string(config.serialNumber);
        WriteText(Path(serial + ".dtf"), "old");

        const DownloadReport report = Download(config, request);
        ASSERT_EQ(report.end, DownloadEnd::kComplete) << report.error;
        std::set<std::string> paths;
        for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
            EXPECT_EQ(report.rows[k].status, RowStatus::kSaved) << k;
            EXPECT_EQ(ReadBytes(report.rows[k].path), FileOf(report.slots[k])) << k;
            paths.insert(report.rows[k].path);
        }
        EXPECT_EQ(paths.size(), kArchiveSlotCount);
        EXPECT_EQ(paths.contains(Path(serial + ".dtf")), force);
        EXPECT_EQ(Names().size(), force ? 8u : 9u);
        if (!force) {
            EXPECT_EQ(ReadText(Path(serial + ".dtf")), "old");
        }
    }
}

// Stopped beats a logger that went away, which beats an archive not saved, which beats an
// archive not read; a retry that mends the failure completes the download.
TEST_F(FolderDownload, TheFailureThatDecidesTheEnd) {
    const std::vector<std::string> corrupt = {"--corrupt-block", "2", "--corrupt-archive", "2"};
    const struct {
        const char* name;
        std::vector<std::string> logger;
        int retries;
        bool full;  // a file-size limit that the largest archives do not fit
        bool stop;
        DownloadEnd end;
        ResultCode result;
        const char* error;
    } cases[] = {
        {"healthy", {}, 0, false, false, DownloadEnd::kComplete, rc::kOk, ""},
        {"an archive failed", corrupt, 0, false, false, DownloadEnd::kArchiveFailed, 17,
         "row 1 could not be read (error #17: "},
        {"mended by a retry", corrupt, 1, false, false, DownloadEnd::kComplete, rc::kOk, ""},
        {"not saved", corrupt, 0, true, false, DownloadEnd::kNotSaved, rc::kArchiveNotSaved,
         "not saved: Disk full while accessing "},
        {"the logger went away",
         {"--silent-after-received", "600"},
         1,
         true,
         false,
         DownloadEnd::kLoggerLost,
         6,
         "the logger could not be read: "},
        {"stopped", corrupt, 1, false, true, DownloadEnd::kStopped, rc::kStopped,
         "row 0 in the folder, rows 1, 2, 3, 4, 5, 6 and 7 not saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::atomic<bool> stop{false};
        StopInRowOne stopper(stop);
        DownloadRequest request = Request();
        request.retries = c.retries;
        request.stop = &stop;
        std::vector<std::string> problems;
        request.problem = [&problems](const std::string& text) { problems.push_back(text); };
        DownloadReport report;
        {
            std::optional<test::ScopedFileSizeLimit> limit;
            if (c.full)
                limit.emplace(2048);
            report = Download(Logger(c.logger), request, c.stop ? &stopper : nullptr);
        }
        EXPECT_EQ(report.end, c.end) << report.error;
        EXPECT_EQ(report.result, c.result);
        EXPECT_NE(report.error.find(c.error), std::string::npos) << report.error;
        EXPECT_EQ(report.EveryArchiveInFolder(), c.end == DownloadEnd::kComplete);
        // What the report calls saved is in the folder, and nothing else is.
        std::set<std::string> saved;
        for (const RowOutcome& row : report.rows) {
            if (row.status == RowStatus::kSaved)
                saved.insert(std::filesystem::path(row.path).filename().string());
            if (row.status == RowStatus::kNotSaved) {
                EXPECT_NE(std::find(problems.begin(), problems.end(), row.error), problems.end())
                    << "not told as it happened: " << row.error;
            }
        }
        EXPECT_EQ(Names(), saved);
    }
}

// Once the folder takes no more files, reading on would only give archives that cannot be
// kept: the run ends its session there, and says why the rest was not read.
TEST_F(FolderDownload, StopsReadingOnceTheFolderTakesNoMoreFiles) {
    const std::filesystem::path away = folder_.string() + "-gone";
    FolderGoneInRowOne remover(folder_, away);
    DownloadRequest request = Request();
    request.retries = 2;
    const DownloadReport report = Download(Logger({}), request, &remover);
    std::filesystem::remove_all(away);

    EXPECT_EQ(report.end, DownloadEnd::kNotSaved) << report.error;
    EXPECT_EQ(report.result, rc::kArchiveNotSaved);
    EXPECT_NE(report.error.find("row 1 not saved: "), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("the folder takes no more files (the output folder " +
                                folder_.string() + " does not exist), so the rest was not read"),
              std::string::npos)
        << report.error;
    EXPECT_EQ(report.rows[0].status, RowStatus::kSaved);
    EXPECT_EQ(report.rows[1].status, RowStatus::kNotSaved);
    for (std::size_t k = 2; k < kArchiveSlotCount; ++k)
        EXPECT_EQ(report.rows[k].status, RowStatus::kNotRead) << k;
    // The logger heard the requests for two archives, not for eight, and no retry.
    EXPECT_LT(bytesHeard_, 2000u);
}

TEST_F(FolderDownload, ARefusedTemplateOrFolderReadsNothing) {
    const struct {
        const char* name;
        std::string nameTemplate;
        std::string folder;
        DownloadEnd end;
        std::string error;
    } cases[] = {
        {"unknown field", "{bogus}.dtf", "", DownloadEnd::kBadTemplate, "unknown field {bogus}"},
        {"leaves the folder", "../{serial}.dtf", "", DownloadEnd::kBadTemplate,
         "the name template must give a plain file name"},
        {"missing folder", "{serial}.dtf", "missing/", DownloadEnd::kFolderRefused,
         "the output folder " + Path("missing") + " does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRequest request = Request(c.nameTemplate);
        request.folder = Path(c.folder);
        const DownloadReport report = Download(Logger({}), request);
        EXPECT_EQ(report.end, c.end);
        EXPECT_NE(report.error.find(c.error), std::string::npos) << report.error;
        EXPECT_EQ(bytesHeard_, 0u);
    }
    EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vs
