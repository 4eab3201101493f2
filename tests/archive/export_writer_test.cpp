// Where an export may go: never over an archive, into FIFOs as they are, through links that
// stay, atomically or not at all, and one file per archive into a folder.
#include "archive/export_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <set>

#include "archive/archive_export.h"
#include "archive/archive_file.h"
#include "image/archive_builder.h"
#include "support/child_process.h"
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

// The temporary file beside the target is named after it: for a name of 248 bytes and more
// it must be cut short to fit the file system's limit of 255.
TEST_F(ExportWriter, NamesUpToTheLongestTheFileSystemTakesAreWritten) {
    for (const std::size_t length : {247u, 248u, 251u, 255u}) {
        SCOPED_TRACE(length);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Multi-byte characters, so that a cut could fall inside one.
        std::string name;
        while (name.size() + 2 <= length - 4)
            name += "\xC3\xA9";
        name += std::string(length - 4 - name.size(), 'x') + ".csv";
        ASSERT_EQ(name.size(), length);
        EXPECT_EQ(WriteExport("", Path(name), "a,b\n").problem, ExportProblem::kNone);
        EXPECT_EQ(Names(), (std::set<std::string>{name}));
        EXPECT_EQ(Read(Path(name)), "a,b\n");
    }
}

// A name that leads round in a loop of symbolic links names no file to write: an error, and
// the links stay as they are.
TEST_F(ExportWriter, ALoopOfSymbolicLinksIsAnError) {
    fs::create_symlink("b.csv", Path("a.csv"));
    fs::create_symlink("a.csv", Path("b.csv"));
    const ExportResult result = WriteExport("", Path("a.csv"), "a,b\n");
    EXPECT_EQ(result.problem, ExportProblem::kNotWritten);
    EXPECT_EQ(result.message,
              Path("a.csv") + " contains an invalid path. (too many levels of symbolic links)");
    EXPECT_TRUE(fs::is_symlink(Path("a.csv")));
    EXPECT_TRUE(fs::is_symlink(Path("b.csv")));
    EXPECT_EQ(Names(), (std::set<std::string>{"a.csv", "b.csv"}));
}

// A device is written only when it is /dev/null or this process's own terminal. Onto a
// serial port the bytes of a CSV would reach a logger as commands; onto a disk they would
// overwrite its first sectors.
TEST_F(ExportWriter, NoDeviceIsWrittenButNullAndThisTerminal) {
    const std::string text = "Sample,Time\n";
    const std::string refused =
        " is a device; an export goes only to a file, a folder, a FIFO, /dev/null or this "
        "terminal";
    EXPECT_EQ(WriteExport("", "/dev/null", text).problem, ExportProblem::kNone);
    EXPECT_EQ(WriteExport("", "/dev/zero", text).message, "/dev/zero" + refused);

    // A pseudo-terminal stands for a serial port: refused, unless it is our own terminal.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    EXPECT_EQ(WriteExport("", name, text).message, std::string(name) + refused);
    pollfd watch{master, POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 50), 0) << "bytes reached the port";
    const test::ChildReport own = test::RunInChild([&] {
        ::dup2(slave, STDOUT_FILENO);
        return WriteExport("", name, text).message;
    });
    EXPECT_EQ(own.text, "");
    std::string shown(64, '\0');
    shown.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(master, shown.data(), 64))));
    EXPECT_NE(shown.find("Sample,Time"), std::string::npos) << shown;
    ::close(master);
    ::close(slave);

    // A block device: a loop device over a file of zeros, where losetup can make one.
    const std::string backing = Path("disk.img");
    Write(backing, std::string(65536, '\0'));
    std::string loop;
    if (std::FILE* setup =
            ::popen(("losetup -f --show " + backing + " 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, setup) != nullptr)
            loop = std::string(line).substr(0, std::string(line).find('\n'));
        ::pclose(setup);
    }
    if (loop.empty())
        GTEST_SKIP() << "no loop device (losetup needs root and the loop driver)";
    const ExportResult disk = WriteExport("", loop, text);
    [[maybe_unused]] const int detached = std::system(("losetup -d " + loop).c_str());
    EXPECT_EQ(disk.message, loop + refused);
    EXPECT_EQ(Read(backing), std::string(65536, '\0'));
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
