// Where an export may go: never over an archive, into FIFOs as they are, through links that
// stay, atomically or not at all, and one file per archive into a folder.
#include "archive/export_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "archive/archive_export.h"
#include "archive/archive_file.h"
#include "image/archive_builder.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace vs {
namespace {

class ExportWriter : public test::ScratchFolder {
protected:
    static std::string Read(const std::string& path) { return ReadText(path); }
    static void Write(const std::string& path, const std::string& text) { WriteText(path, text); }
    // An archive of `samples` samples of channel 0 as the file `name`.
    std::string Archive(const std::string& name, int samples) const {
        ArchivePlan plan;
        plan.channelEnable = 0x01;
        for (int i = 0; i < samples; ++i)
            plan.samples.push_back(static_cast<std::uint8_t>(10 + i));
        const std::vector<std::uint8_t> bytes = BuildArchive(plan).File();
        Write(Path(name), std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }
    static std::string Csv(const std::string& archive) {
        const ArchiveFile file = ReadArchiveFile(archive);
        std::string text;
        ExportCsv(*file.image, text);
        return text;
    }
};

ExportRequest Into(std::vector<std::string> files, std::string output) {
    ExportRequest request;
    request.files = std::move(files);
    request.output = std::move(output);
    return request;
}

TEST_F(ExportWriter, NeverReplacesAnArchiveOrAFolder) {
    const std::string lake = Archive("lake.dtf", 5);
    const std::string other = Archive("other.dtf", 6);
    fs::create_symlink(lake, Path("link.dtf"));
    fs::create_hard_link(lake, Path("hard.dtf"));
    fs::create_directory(Path("sub"));
    const std::string lakeBytes = Read(lake);
    const std::string otherBytes = Read(other);
    const struct {
        std::string output;
        const char* words;
    } cases[] = {
        {lake, " is the archive being exported; nothing was written"},
        {Path("link.dtf"), " is the archive being exported; nothing was written"},
        {Path("hard.dtf"), " is the archive being exported; nothing was written"},
        {other, " holds an archive (.dtf), which an export never replaces"},
        {Path("sub"), " is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const ExportResult result = WriteExport(lake, c.output, "Sample,Time\n");
        EXPECT_EQ(result.problem, ExportProblem::kNotWritten);
        EXPECT_EQ(result.message, c.output + c.words);
    }
    // An archive that was never saved has no file of its own; other archives stay safe.
    EXPECT_EQ(WriteExport("", other, "x").problem, ExportProblem::kNotWritten);
    EXPECT_EQ(Read(lake), lakeBytes);
    EXPECT_EQ(Read(other), otherBytes);
    EXPECT_TRUE(fs::is_symlink(Path("link.dtf")));
}

// A FIFO is written as it is, never replaced by a plain file; a link is followed and its
// target replaced (or made), the link kept.
TEST_F(ExportWriter, WritesIntoFifosAndThroughLinksWithoutReplacingThem) {
    const std::string text = "Sample,Time\n0,2000-01-01T00:00:00Z\n";
    const std::string fifo = Path("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open for reading first, so that the writer's open does not wait; the text fits the
    // pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriteExport("", fifo, text).problem, ExportProblem::kNone);
    std::string received(text.size() + 100, '\0');
    const ssize_t n = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(received, text);
    EXPECT_TRUE(fs::is_fifo(fifo));

    Write(Path("target.csv"), "old");
    fs::create_symlink("target.csv", Path("link.csv"));
    fs::create_symlink("new.csv", Path("dangling.csv"));
    for (const char* link : {"link.csv", "dangling.csv"}) {
        EXPECT_EQ(WriteExport("", Path(link), text).problem, ExportProblem::kNone) << link;
        EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
    }
    EXPECT_EQ(Read(Path("target.csv")), text);
    EXPECT_EQ(Read(Path("new.csv")), text);
}

// A write that fails part way (a file-size limit, as a full disk) keeps the old file and
// leaves no temporary; so does a folder that is missing.
TEST_F(ExportWriter, AFileIsReplacedWholeOrNotAtAll) {
    Write(Path("lake.csv"), "old");
    const std::string text(64 * 1024, 'x');
    ExportResult full;
    {
        const test::ScopedFileSizeLimit small(4096);
        full = WriteExport("", Path("lake.csv"), text);
    }
    EXPECT_EQ(full.problem, ExportProblem::kNotWritten);
    EXPECT_NE(full.message.find("Disk full while accessing " + Path("lake.csv")), std::string::npos)
        << full.message;
    EXPECT_EQ(Read(Path("lake.csv")), "old");

    const ExportResult nowhere = WriteExport("", Path("no-such-folder/lake.csv"), text);
    EXPECT_EQ(nowhere.problem, ExportProblem::kNotWritten);
    EXPECT_NE(nowhere.message.find("no-such-folder"), std::string::npos) << nowhere.message;
    EXPECT_EQ(Names(), (std::set<std::string>{"lake.csv"}));

    EXPECT_EQ(WriteExport("", Path("lake.csv"), "new").problem, ExportProblem::kNone);
    EXPECT_EQ(Read(Path("lake.csv")), "new");
}

TEST_F(ExportWriter, SeveralFilesGoIntoAFolderOneFileEach) {
    const std::string a = Archive("a.dtf", 3);
    const std::string b = Archive("b.dtf", 4);
    fs::create_directory(Path("out"));
    fs::create_directory(Path("again"));
    const std::string twin = (fs::path(Path("again")) / "a.dtf").string();
    fs::copy_file(a, twin);

    ExportRequest request = Into({a, b}, Path("out"));
    EXPECT_TRUE(ExportArchiveFiles(request).empty());
    request.format = ExportFormat::kJson;
    EXPECT_TRUE(ExportArchiveFiles(request).empty());
    EXPECT_EQ(Names(Path("out")), (std::set<std::string>{"a.csv", "b.csv", "a.json", "b.json"}));
    EXPECT_EQ(Read(Path("out/b.csv")), Csv(b));

    // Two inputs of one name: the second would overwrite the first's export.
    request = Into({a, twin}, Path("again"));
    const std::vector<ExportResult> twins = ExportArchiveFiles(request);
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0].message, Path("again/a.csv") +
                                    " was already written from another file of the same name; " +
                                    twin + " was not exported");

    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string output;
        ExportProblem problem;
        std::string message;
    } cases[] = {
        {"to standard output",
         {a, b},
         "-",
         ExportProblem::kNeedsFolder,
         "several files need an output folder"},
        {"no output named",
         {a, b},
         "",
         ExportProblem::kNeedsFolder,
         "several files need an output folder"},
        {"missing folder",
         {a, b},
         Path("missing"),
         ExportProblem::kNotWritten,
         "the output folder " + Path("missing") + " does not exist"},
        {"a file, not a folder", {a, b}, a, ExportProblem::kNotWritten, a + " is not a folder"},
        {"missing archive", {Path("gone.dtf")}, Path("out"), ExportProblem::kUnreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ExportResult> results = ExportArchiveFiles(Into(c.files, c.output));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].problem, c.problem);
        if (!c.message.empty()) {
            EXPECT_EQ(results[0].message, c.message);
        }
    }

    // One file into a folder goes the same way; a spoilt archive is refused, nothing written.
    EXPECT_TRUE(ExportArchiveFiles(Into({a}, Path("again"))).empty());
    EXPECT_EQ(Read(Path("again/a.csv")), Csv(a));
    std::string spoilt = Read(b);
    spoilt[182] ^= 1;
    Write(Path("spoilt.dtf"), spoilt);
    const std::vector<ExportResult> refused =
        ExportArchiveFiles(Into({Path("spoilt.dtf")}, Path("out.csv")));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].problem, ExportProblem::kNotArchive);
    EXPECT_NE(refused[0].message.find("#7"), std::string::npos) << refused[0].message;
    EXPECT_FALSE(fs::exists(Path("out.csv")));
}

}  // namespace
}  // namespace vs
