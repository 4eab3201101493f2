// What a download takes as a copy it need not read again, on the emulated logger: only a
// final, fully checked copy that the library knows by its bytes. A copy saved while the
// archive was recording is outgrown and replaced; anything else is read in full, with the
// reason; empty slots are no failure, and a deployment the logger sends for two archives is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/logger_model.h"
#include "library/archive_library.h"
#include "link/simulated_link.h"
#include "workflow/copy_proof.h"
#include "workflow/folder_download.h"
#include "workflow/small_logger.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

EmulatorConfig Logger(const std::vector<std::string>& arguments) {
    return test::SmallLogger(arguments);
}

class ProvenCopies : public test::DownloadFolder {
protected:
    DownloadReport Download(SimulatedLine& line, const std::string& folder = {},
                            const std::string& library = {}) const {
        DownloadRequest request;
        request.port = 1;
        request.folder = folder.empty() ? Out() : folder;
        request.library = library.empty() ? Library() : library;
        NoProgress silent;
        return DownloadToFolder(line.Factory(), request, silent);
    }
    DownloadReport Download(const EmulatorConfig& config, const std::string& folder = {},
                            const std::string& library = {}) const {
        LoggerModel logger(config);
        SimulatedLine line(&logger);
        return Download(line, folder, library);
    }
};

// Visit 1 saves the current archive while it records; the logger records on and is relaunched
// from another PC. Visit 2 reads that deployment in full, now final, and it takes the place of
// the shorter copy under the same name; visit 3 skips it.
TEST_F(ProvenCopies, AnArchiveThatGrewIsReadInFullAndReplacesItsShorterCopy) {
    LoggerModel logger(Logger({"--record-per-session", "3"}));
    SimulatedLine line(&logger);
    const DownloadReport visit1 = Download(line);
    ASSERT_EQ(visit1.end, DownloadEnd::kComplete) << visit1.error;
    EXPECT_EQ(visit1.rows[0].readBecause, because::kCurrentArchive);
    const std::uint16_t archive = *visit1.slots.currentArchive;
    const std::string partial = visit1.rows[0].path;
    const std::uint32_t pointsBefore = visit1.slots[0].image->PointCount();
    const std::size_t filesBefore = Names(Out()).size();

    logger.RelaunchElsewhere();
    const DownloadReport visit2 = Download(line);
    ASSERT_EQ(visit2.end, DownloadEnd::kComplete) << visit2.error;
    ASSERT_EQ(visit2.slots.ArchiveNumberOfRow(1), archive);
    const RowOutcome& grown = visit2.rows[1];
    EXPECT_FALSE(visit2.slots[1].known);
    EXPECT_EQ(grown.readBecause, because::kCurrentCopy);
    EXPECT_EQ(grown.status, RowStatus::kSaved);
    EXPECT_TRUE(grown.outgrewCopy);
    EXPECT_EQ(grown.path, partial);
    EXPECT_GT(visit2.slots[1].image->PointCount(), pointsBefore);
    EXPECT_EQ(ReadBytes(partial), logger.Archive(archive).File());
    // One file more: the new deployment's; the grown one is still one file.
    EXPECT_EQ(Names(Out()).size(), filesBefore + 1);

    const DownloadReport visit3 = Download(line);
    EXPECT_TRUE(visit3.slots[1].known);
    EXPECT_EQ(visit3.rows[1].skippedBecause, because::kProvenCopy);
    EXPECT_EQ(visit3.rows[1].path, partial);
}

// Copies that prove nothing: each is read in full and the row says why.
TEST_F(ProvenCopies, ACopyWithoutProofIsReadInFull) {
    const EmulatorConfig healthy = Logger({});
    const struct {
        const char* name;
        EmulatorConfig first;                                   // the logger of the first download
        std::function<std::string(const std::string&)> change;  // -> the folder
        std::string library;                                    // of the second download
        const char* because;
    } cases[] = {
        {"copied from elsewhere", healthy,
         [this](const std::string& file) {
             fs::create_directories(Path("other"));
             fs::copy_file(file, Path("other") + "/" + fs::path(file).filename().string());
             return Path("other");
         },
         "", because::kUnknownCopy},
        {"changed since it was saved", healthy,
         [this](const std::string& file) {
             std::vector<std::uint8_t> bytes = ReadBytes(file);
             bytes[300] = bytes[300] == 0x55 ? 0x56 : 0x55;  // a sample: the header matches
             WriteBytes(file, bytes);
             return Out();
         },
         "", because::kChangedCopy},
        {"saved with its last block unchecked", Logger({"--no-final-sum"}),
         [this](const std::string&) { return Out(); }, "", because::kUncheckedCopy},
        {"no library", healthy, [this](const std::string&) { return Out(); }, "/",
         because::kNoLibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        const DownloadReport first = Download(c.first);
        ASSERT_EQ(first.end, DownloadEnd::kComplete) << first.error;
        const std::string folder = c.change(first.rows[3].path);

        const DownloadReport second = Download(healthy, folder, c.library);
        ASSERT_EQ(second.end, DownloadEnd::kComplete) << second.error;
        EXPECT_FALSE(second.slots[3].known);
        EXPECT_EQ(second.rows[3].readBecause, c.because);
        EXPECT_TRUE(second.rows[3].skippedBecause.empty());
        EXPECT_EQ(second.libraryProblem.empty(), c.library.empty()) << second.libraryProblem;
        EXPECT_EQ(ReadBytes(second.rows[3].path),
                  std::vector<std::uint8_t>(
                      second.slots[3].image->Data(),
                      second.slots[3].image->Data() + second.slots[3].image->UsedLength()));
    }
}

// Slots without a deployment are rows of their own, and the download is complete.
TEST_F(ProvenCopies, EmptySlotsAreNoFailure) {
    const DownloadReport report =
        Download(Logger({"--erased-archives", "5", "--cleared-archives", "6"}));
    ASSERT_EQ(report.end, DownloadEnd::kComplete) << report.error;
    EXPECT_TRUE(report.EveryArchiveInFolder());
    std::size_t empty = 0;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const std::uint16_t archive = *report.slots.ArchiveNumberOfRow(k);
        const bool blank = archive == 5 || archive == 6;
        EXPECT_EQ(report.slots[k].empty, blank) << k;
        EXPECT_EQ(report.rows[k].status, blank ? RowStatus::kEmpty : RowStatus::kSaved) << k;
        empty += blank ? 1 : 0;
    }
    EXPECT_EQ(empty, 2u);
    EXPECT_EQ(Names(Out()).size(), 6u);
}

// A logger that answers archive 6 with archive 5's memory: the later slot is an error with
// its own code and words, not a second copy, and it stays so on the next download.
TEST_F(ProvenCopies, ADeploymentSentForTwoArchivesIsAReadError) {
    const EmulatorConfig config = Logger({"--duplicate-archive", "6=5"});
    for (const char* visit : {"first", "repeat"}) {
        SCOPED_TRACE(visit);
        const DownloadReport report = Download(config);
        // Current archive 3: row 5 is archive 6, row 6 archive 5.
        ASSERT_EQ(report.slots.ArchiveNumberOfRow(6), 5);
        EXPECT_EQ(report.end, DownloadEnd::kArchiveFailed);
        EXPECT_EQ(report.result, rc::kDuplicateDeployment);
        EXPECT_TRUE(report.slots[5].Readable());
        const ArchiveSlot& later = report.slots[6];
        EXPECT_EQ(later.result, rc::kDuplicateDeployment);
        EXPECT_EQ(report.rows[6].status, RowStatus::kFailed);
        EXPECT_EQ(later.failure, "the logger sent deployment " +
                                     std::to_string(report.slots[5].image->DeploymentNumber()) +
                                     " for archive 6 and again for archive 5");
        EXPECT_NE(report.error.find(later.failure), std::string::npos) << report.error;
    }
}

}  // namespace
}  // namespace vs
