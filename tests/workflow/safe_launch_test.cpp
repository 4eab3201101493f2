// A launch on the emulated logger, after a download into the folder: whatever the logger
// recorded up to the launch ends up in the folder byte for byte, bytes that could not be
// checked are read twice, and a launch that cannot prove its copies sends nothing.
#include "workflow/safe_launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/logger_model.h"
#include "library/archive_library.h"
#include "link/simulated_link.h"
#include "workflow/copy_proof.h"
#include "workflow/small_logger.h"

namespace vs {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

EmulatorConfig Logger(const std::vector<std::string>& arguments) {
    return test::SmallLogger(arguments);
}

class SafeLaunch : public test::DownloadFolder {
protected:
    struct Run {
        DownloadReport download;
        LaunchReport launch;
        std::vector<std::string> notes;
    };
    // A download into the folder, then the launch; `onNote` hears what the launch is doing.
    Run Launch(SimulatedLine& line,
               const std::function<void(const std::string&)>& onNote = {}) const {
        Run run;
        NoProgress silent;
        DownloadRequest download;
        download.port = 1;
        download.folder = Out();
        download.library = Library();
        run.download = DownloadToFolder(line.Factory(), download, silent);
        LaunchRequest launch;
        launch.port = 1;
        launch.folder = Out();
        launch.library = download.library;
        launch.changes.description = "Next one";
        launch.note = [&](const std::string& text) {
            run.notes.push_back(text);
            if (onNote)
                onNote(text);
        };
        run.launch = LaunchAfterDownload(line.Factory(), launch, run.download, silent);
        return run;
    }
    // Whether the folder holds a file of exactly these bytes.
    bool InFolder(const Bytes& bytes) const {
        for (const auto& entry : fs::directory_iterator(Out())) {
            if (ReadBytes(entry.path()) == bytes)
                return true;
        }
        return false;
    }
    std::vector<ArchiveRecord> Records() const {
        ArchiveLibrary library;
        EXPECT_TRUE(library.Open(Library()).Ok());
        std::vector<ArchiveRecord> records;
        EXPECT_TRUE(library.List({}, records).Ok());
        return records;
    }
};

// The logger records while it is read. The launch stops it and reads the current archive
// again, so that the folder's copy is what the logger holds once the new deployment has begun,
// not the copy of the download, which missed the samples recorded during it.
TEST_F(SafeLaunch, TheSamplesRecordedDuringTheDownloadAreSaved) {
    LoggerModel logger(Logger({"--record-every-ms", "200"}));
    SimulatedLine line(&logger);
    const Run run = Launch(line);
    ASSERT_EQ(run.launch.step, LaunchStep::kDone) << run.launch.problem;
    EXPECT_TRUE(run.launch.loggerStopped);
    EXPECT_TRUE(run.launch.relaunch.reportsLaunch);
    const std::uint16_t previous = *run.download.slots.currentArchive;
    EXPECT_NE(logger.CurrentArchive(), previous);
    const Bytes final = logger.Archive(previous).File();
    EXPECT_GT(final.size(), run.download.slots[0].image->UsedLength());
    EXPECT_EQ(ReadBytes(run.launch.currentStored.path), final);
    EXPECT_TRUE(run.launch.currentStored.outgrewCopy);
    EXPECT_EQ(run.launch.currentStored.path, run.download.rows[0].path);
    // Every archive the logger held before the launch is in the folder, exactly.
    for (int archive = 0; archive < kArchiveCount; ++archive) {
        if (archive != logger.CurrentArchive()) {
            EXPECT_TRUE(InFolder(logger.Archive(archive).File())) << archive;
        }
    }
}

// A shorter copy of the archive the launch overwrites, with the same header, stands in the
// folder under its file name (a copy made while it was recording, from another PC): it is no
// proof, the archive is read in full and saved beside it before anything is sent.
TEST_F(SafeLaunch, AShorterCopyWithTheSameHeaderIsNotTakenForTheArchive) {
    LoggerModel logger(Logger({}));
    SimulatedLine line(&logger);
    const int oldest = (logger.CurrentArchive() + 1) % kArchiveCount;
    const BuiltArchive& archive = logger.Archive(oldest);
    const Bytes full = archive.File();
    LoggerImage image;
    ASSERT_EQ(image.LoadImage(full.data(), full.size()), rc::kOk);
    ASSERT_FALSE(image.IsWrapped());
    Bytes shorter(full.begin(), full.begin() + archive.headerSize + 2 * image.SampleSize());
    shorter.push_back(0x00);  // the end marker after two samples
    const std::string name = std::to_string(image.SerialNumber()) + "-" +
                             std::to_string(image.DeploymentNumber()) + ".dtf";
    WriteBytes(Path("out/" + name), shorter);

    const Run run = Launch(line);
    ASSERT_EQ(run.launch.step, LaunchStep::kDone) << run.launch.problem;
    EXPECT_EQ(run.download.rows[7].readBecause, because::kUnknownCopy);
    EXPECT_TRUE(InFolder(full));
    EXPECT_EQ(ReadBytes(Path("out/" + name)), shorter);
    EXPECT_NE(logger.Archive(oldest).File(), full) << "the launch overwrote it";
}

// A logger that leaves the last block's sum unanswered, and one that offers no block sums:
// every archive with bytes unchecked is read a second time, the current one after the stop
// too, and the library records the agreeing reads as proof.
TEST_F(SafeLaunch, UncheckedBytesAreReadTwiceBeforeTheLaunch) {
    for (const char* fault : {"--no-final-sum", "--mask-ack=wrong"}) {
        SCOPED_TRACE(fault);
        Renew();
        LoggerModel logger(Logger({fault}));
        SimulatedLine line(&logger);
        const Run run = Launch(line);
        ASSERT_EQ(run.launch.step, LaunchStep::kDone) << run.launch.problem;
        EXPECT_EQ(run.launch.readTwice, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(run.launch.current[0].read.check, CopyCheck::kReadTwice);
        const std::vector<ArchiveRecord> records = Records();
        ASSERT_EQ(records.size(), kArchiveSlotCount);
        for (const ArchiveRecord& record : records) {
            EXPECT_EQ(record.check, CopyCheck::kReadTwice) << record.path;
            EXPECT_TRUE(ProvesArchive(record)) << record.path;
        }
    }
}

// Launches that cannot prove what they would overwrite: nothing is sent, and where the logger
// was not yet stopped it is still recording.
TEST_F(SafeLaunch, NothingIsSentWithoutProof) {
    const struct {
        const char* name;
        std::vector<std::string> logger;
        LaunchStep step;
        const char* problem;
    } cases[] = {
        // Without block sums one spoilt byte goes unnoticed by the first read.
        {"two reads differ",
         {"--mask-ack=wrong", "--corrupt-block", "2", "--corrupt-archive", "2"},
         LaunchStep::kFinalCopies,
         "two reads of row 1 (archive 2) gave different bytes"},
        {"one deployment for two archives",
         {"--duplicate-archive", "6=5"},
         LaunchStep::kFinalCopies,
         "not every archive is saved in the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        LoggerModel logger(Logger(c.logger));
        SimulatedLine line(&logger);
        const Run run = Launch(line);
        EXPECT_EQ(run.launch.step, c.step);
        EXPECT_EQ(run.launch.problem, c.problem);
        EXPECT_TRUE(logger.Recording());
        EXPECT_TRUE(logger.UploadedParameters().empty());
    }
}

// The logger is gone once it has been stopped: the launch says so, and nothing is erased.
TEST_F(SafeLaunch, ACurrentArchiveThatCannotBeReadAgainStopsTheLaunch) {
    LoggerModel logger(Logger({}));
    SimulatedLine line(&logger);
    const Run run = Launch(line, [&line](const std::string& note) {
        if (note.starts_with("reading the current archive again"))
            line.SetPeer(nullptr);
    });
    EXPECT_EQ(run.launch.step, LaunchStep::kCurrentRead);
    EXPECT_TRUE(run.launch.loggerStopped);
    EXPECT_FALSE(logger.Recording());
    EXPECT_TRUE(logger.UploadedParameters().empty());
    EXPECT_NE(run.launch.problem.find("the current archive could not be read again"),
              std::string::npos)
        << run.launch.problem;
}

// A logger without the stop and a logger with empty slots are launched all the same. The one
// that recorded on after the stop that it ignored has its previous deployment read once more
// after the launch, complete.
TEST_F(SafeLaunch, ALoggerThatIgnoresTheStopOrHasEmptySlotsIsLaunched) {
    {
        SCOPED_TRACE("ignores the stop");
        LoggerModel logger(Logger({"--ignore-stop", "--record-every-ms", "200"}));
        SimulatedLine line(&logger);
        const Run run = Launch(line);
        ASSERT_EQ(run.launch.step, LaunchStep::kDone) << run.launch.problem;
        EXPECT_FALSE(run.launch.loggerStopped);
        EXPECT_TRUE(run.launch.relaunch.reportsLaunch);
        const Bytes final = logger.Archive(*run.download.slots.currentArchive).File();
        EXPECT_EQ(run.launch.lastRead.status, RowStatus::kSaved);
        EXPECT_EQ(ReadBytes(run.launch.lastRead.path), final);
        EXPECT_EQ(run.launch.lastRead.path, run.download.rows[0].path);
    }
    Renew();
    {
        SCOPED_TRACE("empty slots");
        LoggerModel logger(Logger({"--erased-archives", "4,5", "--cleared-archives", "6"}));
        SimulatedLine line(&logger);
        const Run run = Launch(line);
        ASSERT_EQ(run.launch.step, LaunchStep::kDone) << run.launch.problem;
        EXPECT_EQ(run.download.rows[7].status, RowStatus::kEmpty);
        EXPECT_TRUE(run.launch.relaunch.reportsLaunch);
    }
}

}  // namespace
}  // namespace vs
