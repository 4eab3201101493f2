// `vaultscan info` run as a process on archive files built for the purpose.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "cli_harness.h"
#include "core/result_code.h"
#include "core/version.h"
#include "image/logger_image.h"
#include "support/archive_files.h"

namespace vs::test {
namespace {

// Runs the built vaultscan as a child process and judges it by what a user sees: exit status,
// standard output and standard error. Most tests take the archive that Plan() describes, write it
// into the test's own folder, sometimes after changing the plan or damaging the bytes, then run a
// command on the path. JSON output is parsed and compared field by field, while text output is
// searched for phrases. The expected statuses form one scale across the tests: 0 for a file that
// was read, 2 for a bad command line, 4 for a path that cannot be read and 5 for a file refused as
// an archive.
class InfoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so a build without the
        // tool reports skipped tests instead of a failure for each run.
        if (!HaveExecutable("vaultscan"))
            GTEST_SKIP() << "vaultscan is not built";
    }

    // Four recording channels under the "R41 Velo Temp/RH" preset, 1.5 s apart, so that
    // odd samples fall on half seconds.
    static ArchivePlan Plan() {
        // Several tests depend on these numbers: 7 points, the 1.5 s step and the start time are
        // written out again in their expected values. Change them here and those texts must be
        // worked out anew.
        ArchivePlan plan;
        plan.serialNumber = 41000777;
        // The largest unsigned 16-bit value: a reader that took it as signed would show -1.
        plan.deployment = 65535;
        plan.description = "Lake Temp 1998";
        // Four bits set, one for each channel, so one sample of all channels takes 4 bytes.
        plan.channelEnable = 0x0F;
        // Counted in half seconds: 3 is 1.5 s, and sample 7 comes 7 × 3 = 21 half seconds, or 10.5
        // s, after the start.
        plan.interval = 3;
        plan.startTime = 600000000;
        // 7 samples of 4 channels make 28 bytes, with the values 40 to 67. The count must stay a
        // multiple of 4, or the last sample would be incomplete.
        for (int i = 0; i < 7 * 4; ++i)
            plan.samples.push_back(static_cast<std::uint8_t>(40 + i));
        return plan;
    }

    // GoogleTest builds a new fixture object for each test, so file names such as lake.dtf can be
    // used again in several tests without meeting each other.
    TempDir dir_;
};

TEST_F(InfoCommand, JsonCarriesTheArchiveFieldsAndItsMeasurements) {
    // Kept in a variable because the expected start and end are later computed from the same plan
    // that the file was built from.
    const ArchivePlan plan = Plan();
    const std::string path = WriteArchive(dir_, "lake.dtf", plan);
    // The environment entry fixes the zone of the child process. Without it the offset in the
    // times, expected below as +01:00, would depend on the machine that runs the tests.
    const Outcome run = RunTool({"info", "--json", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;

    // The JSON is an array even for a single file, hence at(0).
    const auto info = nlohmann::json::parse(run.out).at(0);
    LoggerImage image;
    const auto bytes = ReadBytes(path);
    // The same bytes are also loaded in this process, which gives the expected end marker and
    // measurements. The test must stop here on failure, since the layout is used further down.
    ASSERT_EQ(image.LoadImage(bytes.data(), bytes.size()), 0u);

    EXPECT_EQ(info["file"], path);
    EXPECT_EQ(info["result"], 0);
    EXPECT_EQ(info["serial"], 41000777u);
    EXPECT_EQ(info["logger_text"], "TOVIK R41");
    EXPECT_EQ(info["deployment"], 65535);
    EXPECT_EQ(info["description"], "Lake Temp 1998");
    EXPECT_EQ(info["points"], 7);
    // Nothing follows the archive in this file, so the used length is the whole file size.
    EXPECT_EQ(info["used_length"], bytes.size());
    EXPECT_EQ(info["end_marker"], image.EndMarker());
    EXPECT_EQ(info["memory_size"], 16384);
    EXPECT_EQ(info["wrapped"], false);
    EXPECT_EQ(info["wrap_count"], 0);
    EXPECT_EQ(info["index_offset"], 0);
    // The raw count of half seconds is reported, not 1.5 or a rounded number of seconds.
    EXPECT_EQ(info["interval_half_seconds"], 3);
    // The end is the time of sample n for n points, as the archive list shows it: 7 × 1.5 s.
    EXPECT_EQ(info["start"], ExpectedSampleTime(plan, 0));
    EXPECT_EQ(info["end"], ExpectedSampleTime(plan, 7));
    EXPECT_TRUE(info["end"].get<std::string>().ends_with(".5+01:00"));

    const auto& measurements = info["measurements"];
    // Fatal on a mismatch, because the loop uses the same index for both lists and would otherwise
    // ask the layout for a measurement it does not have.
    ASSERT_EQ(measurements.size(), image.Layout()->MeasurementCount());
    for (std::size_t m = 0; m < measurements.size(); ++m) {
        const Measurement& expected = image.Layout()->GetMeasurement(m);
        EXPECT_EQ(measurements[m]["quantity"], std::string(expected.quantity)) << m;
        EXPECT_EQ(measurements[m]["inputs"].get<std::vector<int>>(),
                  std::vector<int>(expected.inputChannels.begin(), expected.inputChannels.end()))
            << m;
    }
    // The first two measurements have different units, so a unit taken from the wrong measurement
    // would show here.
    EXPECT_EQ(measurements[0]["unit"], "\u00B0F");
    EXPECT_EQ(measurements[1]["unit"], "\u00B0C");
}

TEST_F(InfoCommand, TextNamesSensorsAndShowsBothTimeForms) {
    const std::string path = WriteArchive(dir_, "lake.dtf", Plan());
    const Outcome run = RunTool({"info", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;
    // 600000000 s after 1980-01-01 is 1999-01-05 10:40:00; sample 7 is 10.5 s later.
    EXPECT_NE(run.out.find("01/05/99 10:40:00  (1999-01-05T10:40:00+01:00)"), std::string::npos)
        << run.out;
    // The half second has to survive in the logger's own date form as well: 10:40:00 plus 10.5 s.
    EXPECT_NE(run.out.find("01/05/99 10:40:10.5"), std::string::npos);
    for (const char* text : {"41000777", "65535", "Lake Temp 1998", "Temperature, model RQX4-N",
                             "Humidity, model QMer4", "Temperature (\u00B0C) [ch 3]", "RH (%)"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    // A plain success writes nothing to standard error. Notes about odd files do go there, so this
    // also shows that the planned archive raises none.
    EXPECT_EQ(run.err, "");
}

TEST_F(InfoCommand, ControlCharactersOfALoggerTextNeverReachTheTerminal) {
    ArchivePlan plan = Plan();
    // The hex escape ends at '[', which is not a hex digit, so the text holds the single byte 0x1B
    // followed by "[2J". Sent raw to a terminal, that sequence clears the screen.
    plan.description = "Lake\x1b[2J Temp";
    const Outcome run = RunTool({"info", WriteArchive(dir_, "lake.dtf", plan)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    // Only the escape byte is replaced, by U+FFFD. The "[2J" after it is harmless without it and
    // stays readable.
    EXPECT_NE(run.out.find("Lake\uFFFD[2J Temp"), std::string::npos) << run.out;
}

// One way to damage a good archive, with the result code and the wording that must come back for
// it.
struct Refusal {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. The vector
    // comes by reference because some cases change its length and not just a byte.
    void (*spoil)(std::vector<std::uint8_t>&);
    ResultCode code;
    const char* words;  // why, in words about a file
};

TEST_F(InfoCommand, RefusedFilesGetOneLineInFileWordsWithTheCodeAndStatus5) {
    // The level and device type cases change that one byte and leave the rest of the header as it
    // was, yet expect the code for that byte and not the one for the checksum. They therefore also
    // fix which reason wins when a file could be refused for more than one.
    const Refusal refusals[] = {
        {"header checksum", [](auto& b) { b[182] ^= 1; }, rc::kHeaderChecksum,
         "not an archive (.dtf): its header checksum does not match"},
        {"level 3", [](auto& b) { b[5] = 3; }, rc::kLevelTooLow,
         "not an archive (.dtf): its level byte is 3; an archive's is above 3"},
        {"device type 9", [](auto& b) { b[7] = 9; }, rc::kWrongDevice,
         "not an archive (.dtf): its device type byte is 9; an archive's is 8"},
        {"cut inside the header", [](auto& b) { b.resize(200); }, rc::kImageTruncated,
         "not an archive (.dtf): 200 bytes, shorter than the header of an archive"},
        {"empty", [](auto& b) { b.clear(); }, rc::kImageTruncated,
         "not an archive (.dtf): 0 bytes, shorter than the header of an archive"},
        {"a CSV export",
         [](auto& b) {
             // The text puts 'e' (101) at offset 5, which passes as a level above 3, and the 'T'
             // of "Time" at offset 7, whose value 84 is the device type in the expected message.
             // The 300 digits bring it to 320 bytes, so that it is not refused as too short.
             // Rewording the heading would change the expected number.
             const std::string csv = "Sample,Time,RH (%)\n" + std::string(300, '1') + "\n";
             b.assign(csv.begin(), csv.end());
         },
         rc::kWrongDevice, "not an archive (.dtf): its device type byte is 84"},
        {"cut before the end-of-data marker", [](auto& b) { b.resize(b.size() - 2); },
         rc::kImageTruncated, "a damaged archive (.dtf): it ends before its end-of-data marker"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Built anew for each case, so that one case's damage never carries over to the next.
        auto bytes = BuildArchive(Plan()).File();
        refusal.spoil(bytes);
        const std::string path = dir_ / "spoilt.dtf";
        WriteBytes(path, bytes);
        // Both forms must give the same status and the same line on standard error; --json adds
        // its own entry on standard output and does not replace that line.
        for (const bool json : {false, true}) {
            const Outcome run = json ? RunTool({"info", "--json", path}) : RunTool({"info", path});
            EXPECT_EQ(run.status, 5);
            // Counting newlines proves that the refusal is a single line. The checks after it then
            // look for the path, the code and the reason in it.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("#" + std::to_string(refusal.code)), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(refusal.words), std::string::npos) << run.err;
            if (json) {
                // A refused file still gets an entry in the array, so a script can read the reason
                // without parsing standard error.
                const auto failed = nlohmann::json::parse(run.out).at(0);
                EXPECT_EQ(failed["result"], refusal.code);
                EXPECT_NE(failed["error"].get<std::string>().find(refusal.words),
                          std::string::npos);
            }
        }
    }
}

TEST_F(InfoCommand, UnreadableFilesGiveStatus4AndSeveralFilesAnArray) {
    // A missing file and a folder both give 4, the status for what could not be read at all, as
    // against 5 for bytes that were read and refused.
    EXPECT_EQ(RunTool({"info", dir_ / "missing.dtf"}).status, 4);
    EXPECT_EQ(RunTool({"info", dir_.Path().string()}).status, 4);

    auto spoilt = BuildArchive(Plan()).File();
    // Flips one bit of the byte that the header checksum case above also changes.
    spoilt[182] ^= 1;
    WriteBytes(dir_ / "spoilt.dtf", spoilt);
    const std::string good = WriteArchive(dir_, "good.dtf", Plan());
    // Every file is reported; the status is the gravest of them.
    const Outcome run =
        RunTool({"info", "--json", good, dir_ / "missing.dtf", dir_ / "spoilt.dtf"});
    // The three files alone would give 0, 4 and 5. The status is 5 although the good file came
    // first.
    EXPECT_EQ(run.status, 5);
    const auto list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    // Fatal, because the entries are indexed below. They stand in the order of the arguments.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["result"], 0);
    EXPECT_EQ(list[0]["points"], 7);
    // Null and not a number: the missing file was never examined as an archive, so there is no
    // result code to give.
    EXPECT_TRUE(list[1]["result"].is_null());
    EXPECT_EQ(list[2]["result"], rc::kHeaderChecksum);
}

// The logger counts from 1980-01-01 00:00 standard time of the zone it was launched in, here
// read on a machine in another zone (Tokyo). On 1 January Adelaide keeps daylight saving, so
// the 1980 origin already shows as 01:00; on 4 July Berlin and Denver keep it. The expected
// texts come from each zone's offsets, worked out by hand.
TEST_F(InfoCommand, TimesAreReadInTheZoneTheLoggerWasLaunchedInOrInUtc) {
    // Take Berlin in July. The logger's count stands for 13:05 standard time (+01:00), which is
    // 12:05 UTC, and daylight saving shows that as 14:05+02:00. Adelaide has winter in July, so
    // its 13:05 stays 13:05+09:30, or 03:35 UTC.
    const struct {
        const char* zone;
        const char* originLocal;
        const char* originUtc;
        const char* julyLocal;
        const char* julyUtc;
    } cases[] = {
        {"Europe/Berlin", "1980-01-01T00:00:00+01:00", "1979-12-31T23:00:00Z",
         "1998-07-04T14:05:00+02:00", "1998-07-04T12:05:00Z"},
        {"America/Denver", "1980-01-01T00:00:00-07:00", "1980-01-01T07:00:00Z",
         "1998-07-04T14:05:00-06:00", "1998-07-04T20:05:00Z"},
        {"Australia/Adelaide", "1980-01-01T01:00:00+10:30", "1979-12-31T14:30:00Z",
         "1998-07-04T13:05:00+09:30", "1998-07-04T03:35:00Z"},
    };
    ArchivePlan origin = Plan();
    // Zero is a valid start, the origin itself, and must not be taken for a missing time.
    origin.startTime = 0;
    ArchivePlan july = Plan();
    // 6759 days × 86400 + 47100 s (13 h 5 min) = 584024700.
    july.startTime = 584024700;  // 1998-07-04 13:05:00 after the origin, counted in seconds
    const std::string originFile = WriteArchive(dir_, "origin.dtf", origin);
    const std::string julyFile = WriteArchive(dir_, "july.dtf", july);
    for (const auto& c : cases) {
        for (const bool utc : {false, true}) {
            SCOPED_TRACE(std::string(c.zone) + (utc ? " --utc" : ""));
            std::vector<std::string> arguments{"info", "--json",   "--tz",
                                               c.zone, originFile, julyFile};
            // --utc changes how the instant is written, not which instant it is: --tz still says
            // how the logger's count is read.
            if (utc)
                arguments.push_back("--utc");
            // Tokyo is none of the zones in the table, so a run that used the machine's zone in
            // place of --tz would fail every case.
            const Outcome run = RunTool(arguments, {"TZ=Asia/Tokyo"});
            ASSERT_EQ(run.status, 0) << run.err;
            const auto list = nlohmann::json::parse(run.out);
            EXPECT_EQ(list[0]["start"], utc ? c.originUtc : c.originLocal);
            EXPECT_EQ(list[1]["start"], utc ? c.julyUtc : c.julyLocal);
        }
    }
    // Without --tz the machine's zone is the logger's, as before.
    const auto tokyo =
        nlohmann::json::parse(RunTool({"info", "--json", originFile}, {"TZ=Asia/Tokyo"}).out).at(0);
    EXPECT_EQ(tokyo["start"], "1980-01-01T00:00:00+09:00");
    // A misspelt zone is a usage error with status 2. Falling back to the machine's zone would
    // give wrong times without a word.
    const Outcome unknown = RunTool({"info", "--tz", "Europe/Berln", originFile});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown time zone"), std::string::npos) << unknown.err;
}

// What is not a regular file is answered at once, without opening it: a FIFO would wait for a
// writer for ever.
TEST_F(InfoCommand, FoldersFifosAndDevicesAreRefusedAtOnce) {
    const std::string fifo = dir_ / "pipe.dtf";
    // Fatal, because without the FIFO the first case would only test a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string words;
    } cases[] = {
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {dir_.Path().string(), "is a folder"},
        {dir_ / "no-such-folder/x.dtf",
         "the folder " + (dir_ / "no-such-folder") + " does not exist"},
    };
    for (const auto& c : cases) {
        // The time limit turns a run that waits on the FIFO into a failed check, so it cannot hold
        // up the whole suite.
        const Outcome run = RunTool({"info", c.path}, {}, 10000);
        EXPECT_EQ(run.status, 4) << c.path;
        // The words tell the cases apart, since all of them end with status 4. For a path in a
        // folder that does not exist, the message must name the folder and not just the file.
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    }
}

TEST_F(InfoCommand, BytesAfterTheArchiveAreCountedAndIgnored) {
    auto bytes = BuildArchive(Plan()).File();
    // Taken before the padding is added: this is the length the archive itself must still be
    // reported to have.
    const std::size_t archive = bytes.size();
    bytes.resize(archive + 10, 0x55);
    const std::string path = dir_ / "padded.dtf";
    WriteBytes(path, bytes);

    const Outcome json = RunTool({"info", "--json", path});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto info = nlohmann::json::parse(json.out).at(0);
    // The three fields must add up: file_size = used_length + trailing_bytes.
    EXPECT_EQ(info["file_size"], archive + 10);
    EXPECT_EQ(info["used_length"], archive);
    EXPECT_EQ(info["trailing_bytes"], 10);
    const Outcome text = RunTool({"info", path});
    EXPECT_NE(text.out.find("Trailing bytes: 10 after the end of the archive, ignored"),
              std::string::npos)
        << text.out;
    const auto plain = nlohmann::json::parse(
                           RunTool({"info", "--json", WriteArchive(dir_, "plain.dtf", Plan())}).out)
                           .at(0);
    // The field is present with 0 when nothing follows, so a reader of the JSON need not handle
    // its absence.
    EXPECT_EQ(plain["trailing_bytes"], 0);
}

// A ring saved without an end marker, or with one off the sample grid, is read by every
// command as far as it can be, each saying once what is odd about it.
TEST_F(InfoCommand, OddRingsAreReadByEveryCommandWithTheirNote) {
    // One plan serves both files. The first is written with its marker off the grid; then the
    // marker is moved back onto it and its byte is overwritten.
    ArchivePlan plan = Plan();
    plan.memorySize = 8192;
    plan.wrapMode = true;
    plan.wrapCount = 3;
    // Fills every sample place of the ring, 4 bytes each, with one value, so the only byte that
    // stands out is the marker.
    plan.samples = std::vector<std::uint8_t>(RingSampleCount(8192, 4) * 4, 0x42);
    // 100 whole samples of 4 bytes after the header, plus 2, which puts the marker in the middle
    // of a sample.
    plan.wrapMarker = HeaderSizeFor(8192) + 4 * 100 + 2;
    const std::string offGrid = WriteArchive(dir_, "offgrid.dtf", plan);
    // Back on a sample boundary, so that the second file is odd in one way only: its marker is
    // missing.
    plan.wrapMarker -= 2;
    BuiltArchive unmarked = BuildArchive(plan);
    // Overwrites the marker with the sample value, so no trace of it is left in the ring. This has
    // to come after the build, which places the marker, and before File() is written out.
    unmarked.memory[unmarked.endMarker] = 0x42;
    const std::string missing = dir_ / "unmarked.dtf";
    WriteBytes(missing, unmarked.File());

    const struct {
        // A reference to one of the two path strings above, which must outlive the table.
        const std::string& path;
        const char* note;
        std::uint32_t points;
    } files[] = {
        {offGrid, "the end-of-data marker is not on a sample boundary", RingSampleCount(8192, 4)},
        {missing, "the memory has wrapped but holds no end-of-data marker", 0},
    };
    for (const auto& f : files) {
        const std::string words = "vaultscan: " + f.path + ": " + f.note;
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"info"}, {"info", "--json"}, {"export"}, {"stats"}}) {
            std::vector<std::string> args = command;
            args.push_back(f.path);
            const Outcome run = RunTool(args, {kZoneEnv});
            // Odd rings are noted and not refused, so the status stays 0.
            EXPECT_EQ(run.status, 0) << command[0] << ": " << run.err;
            const std::size_t at = run.err.find(words);
            EXPECT_NE(at, std::string::npos) << command[0] << ": " << run.err;
            // A second search from just past the first hit proves that the note is printed once.
            // Had the first search found nothing, at + 1 would wrap round to 0 and search the
            // whole text again, which is harmless.
            EXPECT_EQ(run.err.find(words, at + 1), std::string::npos) << run.err;
        }
        const auto info = nlohmann::json::parse(RunTool({"info", "--json", f.path}).out).at(0);
        // An off-grid marker still leaves the full ring of samples readable. Without a marker
        // there is no telling where the ring starts, and 0 points are reported.
        EXPECT_EQ(info["points"], f.points);
        ASSERT_EQ(info["notes"].size(), 1u);
        // rfind with position 0 only matches at the very start, so this asks whether the note
        // begins with these words. More may follow them.
        EXPECT_EQ(info["notes"][0].get<std::string>().rfind(f.note, 0), 0u);
    }
    const auto plain = nlohmann::json::parse(
                           RunTool({"info", "--json", WriteArchive(dir_, "plain.dtf", Plan())}).out)
                           .at(0);
    EXPECT_TRUE(plain["notes"].empty());
}

// The battery of the "R41 Velo Temp/RH" preset is measured on the fifth slot, which archives
// leave empty: info still lists it, marked.
TEST_F(InfoCommand, MeasurementsOnTheEmptySlotAreMarkedNotStored) {
    const std::string path = WriteArchive(dir_, "lake.dtf", Plan());
    const Outcome text = RunTool({"info", path});
    const auto battery = text.out.find("Battery (%)");
    // Fatal, because substr throws when it is given npos as a start.
    ASSERT_NE(battery, std::string::npos) << text.out;
    // Cuts out the one line, from the column name to the newline, so that ends_with can check the
    // mark at its very end.
    const std::string line = text.out.substr(battery, text.out.find('\n', battery) - battery);
    EXPECT_TRUE(line.ends_with("channel 4  (not stored in archives)")) << line;
    // First and last hit are the same place, which means exactly one hit, as the check above
    // already found the words once.
    EXPECT_EQ(text.out.find("not stored"), text.out.rfind("not stored"));  // that one alone
    const auto info = nlohmann::json::parse(RunTool({"info", "--json", path}).out).at(0);
    // The battery is the last measurement of the layout; the first one is checked below as stored,
    // to show that the flag is not false throughout.
    const auto& last = info["measurements"].back();
    EXPECT_EQ(last["column"], "Battery (%)");
    EXPECT_EQ(last["stored"], false);
    EXPECT_EQ(info["measurements"][0]["stored"], true);
}

TEST_F(InfoCommand, UsageErrorsGiveStatus2AndHelpListsTheExitStatus) {
    EXPECT_EQ(RunTool({}).status, 2);
    EXPECT_EQ(RunTool({"info"}).status, 2);
    EXPECT_EQ(RunTool({"info", "--bogus", "x.dtf"}).status, 2);
    // The test creates no x.dtf, yet the status is 2 and not 4: the arguments are judged before
    // any file is looked for.
    EXPECT_EQ(RunTool({"export", "x.dtf", "--format", "xml"}).status, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
    for (const char* command : {"info", "export", "get", "ports"}) {
        const Outcome help = RunTool({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Exit status"), std::string::npos) << command;
    }
}

TEST_F(InfoCommand, EachHelpListsOnlyItsOwnExitStatuses) {
    // The codes are written with two spaces on each side, as the help sets them in a column, so
    // that "  1  " cannot match inside "  130  ". The codes 130, 131 and 143 are 128 plus the
    // numbers of SIGINT, SIGQUIT and SIGTERM. A command whose help gains or loses a status needs
    // its row here changed as well.
    const struct {
        std::vector<std::string> arguments;
        std::vector<const char*> listed;
        std::vector<const char*> absent;
    } cases[] = {
        {{"--help"},
         {"  1  get, launch:", "  3  get, live, stop, launch:", "  5  info, export, stats:",
          "  6  stop, launch:"},
         {}},
        {{"info", "--help"}, {"  4  ", "  5  "}, {"  1  ", "  3  "}},
        {{"export", "--help"}, {"  4  ", "  5  "}, {"  1  ", "  3  "}},
        {{"stats", "--help"}, {"  4  ", "  5  "}, {"  1  ", "  3  "}},
        {{"get", "--help"}, {"  1  ", "  3  ", "  4  "}, {"  5  "}},
        {{"ports", "--help"}, {"  0  ", "  2  "}, {"  1  ", "  3  ", "  5  "}},
        {{"live", "--help"}, {"  3  ", "  4  "}, {"  1  ", "  6  "}},
        {{"stop", "--help"}, {"  3  ", "  6  "}, {"  1  ", "  5  ", "  130  "}},
        {{"export", "--help"}, {"  130  ", "  131  ", "  143  "}, {}},
        {{"launch", "--help"}, {"  1  ", "  3  ", "  4  ", "  6  "}, {"  5  "}},
    };
    for (const auto& c : cases) {
        const Outcome help = RunTool(c.arguments);
        // Only the part from the heading on is searched, so a number in an option's description
        // cannot count as a status. If the heading is missing, find gives npos and substr throws,
        // which fails the test.
        const std::string codes = help.out.substr(help.out.find("Exit status:"));
        for (const char* line : c.listed)
            EXPECT_NE(codes.find(line), std::string::npos) << c.arguments[0] << ": " << line;
        for (const char* line : c.absent)
            EXPECT_EQ(codes.find(line), std::string::npos) << c.arguments[0] << ": " << line;
    }
    for (const char* flag : {"-V", "--version"}) {
        const Outcome version = RunTool({flag});
        EXPECT_EQ(version.status, 0);
        // Compared whole with the text the library makes, so nothing else may be printed beside
        // the version line.
        EXPECT_EQ(version.out, vs::VersionLine("vaultscan") + "\n");
    }
}

TEST_F(InfoCommand, TyposGetTheNearestCommandOrOption) {
    // The row with --trace puts a global option and its value before the misspelt command: the
    // command has to be found behind them, and t.txt must not be taken for it.
    const struct {
        std::vector<std::string> arguments;
        const char* hint;
    } cases[] = {
        {{"gte", "COM1"}, "did you mean 'get'?"},
        {{"inof", "x.dtf"}, "did you mean 'info'?"},
        {{"info", "--jsno", "x.dtf"}, "did you mean '--json'?"},
        {{"export", "x.dtf", "--fromat", "csv"}, "did you mean '--format'?"},
        {{"get", "--prot", "COM1"}, "did you mean '--port'?"},
        // Another command's option: the one with the same short name (-o), not the nearest.
        {{"get", "--output", "out", "COM1"}, "did you mean '--out'?"},
        {{"--trace", "t.txt", "gte", "COM1"}, "did you mean 'get'?"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunTool(c.arguments, {}, 10000);
        EXPECT_EQ(run.status, 2) << c.arguments[0];
        EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
    }
    // Nothing near: no guess, but the commands there are.
    const std::string commands =
        "the commands are info, export, get, ports, stats, live, stop, launch, help";
    // An unknown name is answered alike whether it is given as a command or to help.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"frobnicate"}, {"help", "frobnicate"}}) {
        const Outcome far = RunTool(arguments);
        EXPECT_EQ(far.status, 2);
        // The whole text is compared, so an added "did you mean" for a name that resembles nothing
        // would fail.
        EXPECT_EQ(far.err,
                  "vaultscan: unknown command 'frobnicate'\nvaultscan: " + commands + "\n");
    }
    // Running with no command at all lists the commands too.
    EXPECT_NE(RunTool({}).err.find(commands), std::string::npos);
}

// The help names each option's value in words, and says a range or a conflict at the end of
// its description: none of the parser's own type words. `vaultscan help COMMAND` is the same
// help.
TEST_F(InfoCommand, HelpShowsNoParserTypeWords) {
    for (const char* command :
         {"info", "export", "get", "ports", "stats", "live", "stop", "launch", "help"}) {
        const Outcome help = RunTool({command, "--help"});
        EXPECT_EQ(help.status, 0);
        // Whole words in capitals only, so ordinary text is not caught; U?INT covers both INT and
        // UINT. The last two alternatives catch a set of values printed as ":{" and a type word
        // run together with ZONE.
        const std::regex noise(R"(\b(REQUIRED|TEXT|U?INT|FLOAT|Excludes|Needs)\b|:\{|ZONE:)");
        // Holds positions inside help.out rather than a copy, so help must live as long as the
        // match is used. In the message it shows which word was found, and it is empty when there
        // was none.
        std::smatch found;
        EXPECT_FALSE(std::regex_search(help.out, found, noise)) << command << ": " << found.str();
        // Compared in full, so the two ways to ask cannot drift apart. The list includes help
        // itself.
        EXPECT_EQ(RunTool({"help", command}).out, help.out) << command;
    }
    EXPECT_EQ(RunTool({"help"}).out, RunTool({"--help"}).out);
    const std::string get = RunTool({"get", "--help"}).out;
    // The spaces around the option pin the form it has in the help's column, with the value as a
    // bare N and no type after it.
    EXPECT_NE(get.find("  --retries N  "), std::string::npos) << get;
    EXPECT_NE(get.find("again up to N times (0 to 100)"), std::string::npos) << get;
    const std::string exported = RunTool({"export", "--help"}).out;
    EXPECT_NE(exported.find("  -o,--out,--output OUT  "), std::string::npos) << exported;
    EXPECT_NE(exported.find("  --format csv|json  "), std::string::npos) << exported;
    // A conflict between options has to be told in the description, since the parser's own word
    // for it, Excludes, is ruled out above.
    EXPECT_NE(RunTool({"launch", "--help"}).out.find("(not with --delay)"), std::string::npos);
}

}  // namespace
}  // namespace vs::test
