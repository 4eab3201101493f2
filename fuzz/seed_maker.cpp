// Writes the fuzzers' seed corpora: fuzz_seed_maker DIR fills DIR/image, DIR/layout and
// DIR/protocol. Seeds are made, not kept: archives from the archive builder and the
// emulator's logger, layout blocks from the preset layouts, and logger conversations
// recorded from the emulator's logger model on the simulated line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answer_script.h"
#include "emulator/logger_archives.h"
#include "emulator/logger_model.h"
#include "image/archive_builder.h"
#include "retrieval_drive.h"
#include "sensors/sensor_catalogue.h"
#include "workflow/archive_slots.h"

namespace {

namespace fs = std::filesystem;

int written = 0;

// Image fuzzer inputs are a mode byte and the file; the seeds' checksums are right already,
// every other seed also walks the relaunch setters.
std::vector<std::uint8_t> ImageInput(const std::vector<std::uint8_t>& file) {
    static int made = 0;
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(++made % 2 ? 0x01 : 0x03)};
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

void WriteSeed(const fs::path& dir, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_seed_maker: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
    ++written;
}

std::vector<std::uint8_t> Samples(std::size_t count, unsigned sampleSize, unsigned seed) {
    std::vector<std::uint8_t> bytes(count * sampleSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(1 + (i * 37 + seed * 11 + i / sampleSize) % 255);
    }
    return bytes;
}

unsigned Bits(std::uint8_t flags) {
    return static_cast<unsigned>(__builtin_popcount(flags & 0x0F));
}

void MakeImageSeeds(const fs::path& dir) {
    // Every preset on every memory size, short and unwrapped, with differing channels.
    const std::uint32_t memories[] = {8192, 16384, 32768, 65536};
    const std::uint8_t enables[] = {0x01, 0x03, 0x07, 0x0F, 0x05, 0x00};
    int n = 0;
    for (std::uint32_t memory : memories) {
        for (int preset = 0; preset < vs::kPresetLayoutCount; ++preset) {
            vs::ArchivePlan plan;
            plan.memorySize = memory;
            plan.preset = preset;
            plan.channelEnable = enables[(preset + n) % 6];
            plan.interval = static_cast<std::uint16_t>(1 + preset * 7);
            plan.samples = Samples(3 + preset * 5, Bits(plan.channelEnable), preset);
            WriteSeed(dir,
                      "unwrapped-" + std::to_string(memory) + "-preset" + std::to_string(preset),
                      ImageInput(vs::BuildArchive(plan).File()));
            ++n;
        }
    }
    // Grouped channels (the sensor-present byte and the identifiers).
    {
        vs::ArchivePlan plan;
        plan.sensorPresent = 0x05;
        plan.sensorIds[0] = 0x8A;
        plan.sensorIds[2] = 0x82;
        plan.preset = 1;
        plan.samples = Samples(10, 3, 7);
        WriteSeed(dir, "grouped", ImageInput(vs::BuildArchive(plan).File()));
    }
    // Wrapped rings: the file is the whole memory.
    for (std::uint32_t memory : {8192u, 16384u}) {
        vs::ArchivePlan plan;
        plan.memorySize = memory;
        plan.channelEnable = 0x03;
        plan.wrapMode = true;
        plan.wrapCount = 3;
        const std::uint32_t header = vs::HeaderSizeFor(memory);
        plan.wrapMarker = header + 2 * 40;
        plan.samples = Samples(vs::RingSampleCount(memory, 2), 2, 3);
        WriteSeed(dir, "wrapped-" + std::to_string(memory),
                  ImageInput(vs::BuildArchive(plan).File()));
    }
    // A memory without an end marker: filled to its end.
    {
        vs::ArchivePlan plan;
        plan.memorySize = 8192;
        plan.channelEnable = 0x0F;
        plan.samples = Samples((8192 - 248) / 4, 4, 5);
        WriteSeed(dir, "full-8192", ImageInput(vs::BuildArchive(plan).File()));
    }
    // The emulator's own logger, as `vaultscan get` saves its archives.
    vs::EmulatorConfig config;
    config.memorySize = 8192;
    const vs::LoggerArchives archives = vs::BuildLoggerArchives(config);
    for (int a = 0; a < vs::kArchiveCount; ++a) {
        WriteSeed(dir, "emulator-archive" + std::to_string(a), ImageInput(archives[a].File()));
    }
}

void MakeLayoutSeeds(const fs::path& dir) {
    // As the image decodes a header: five channels, the fifth always enabled, version 2.
    const std::uint8_t enables[] = {0x1F, 0x17, 0x11, 0x1D, 0x10};
    for (int preset = 0; preset < vs::kPresetLayoutCount; ++preset) {
        for (std::uint8_t enable : enables) {
            for (std::uint8_t grouped : {0x00, 0x01}) {
                std::vector<std::uint8_t> seed = {5, 2};
                for (int c = 0; c < 5; ++c) {
                    const bool isGrouped = (grouped >> c) & 1;
                    seed.push_back(static_cast<std::uint8_t>(isGrouped | ((enable >> c) & 1) << 1));
                    seed.push_back(0);
                    seed.push_back(isGrouped ? 0x8A : 0);
                }
                const auto block = vs::GetPresetLayout(static_cast<std::uint16_t>(preset)).block;
                std::vector<std::uint8_t> area(131, 0);
                std::copy_n(block.begin(), std::min<std::size_t>(block.size(), 131), area.begin());
                seed.insert(seed.end(), area.begin(), area.end());
                WriteSeed(dir,
                          "preset" + std::to_string(preset) + "-enable" + std::to_string(enable) +
                              "-grouped" + std::to_string(grouped),
                          seed);
            }
        }
    }
    // A block with a local set (one channel, enabled), and one naming sensor types in turn.
    WriteSeed(dir, "local-set", {1, 2, 2, 0, 0, 0x01, 0x00, 0x00, 0x85, 0x01, 0x88});
    std::vector<std::uint8_t> five = {5, 2};
    for (int c = 0; c < 5; ++c)
        five.insert(five.end(), {2, 0, 0});
    five.insert(five.end(), {0x02, 0x00, 0x81, 0x81, 0x86, 0x81, 0x86, 0x85});
    WriteSeed(dir, "sensor-types", five);
}

// Runs one retrieval against the emulator's logger model and keeps what the logger said, as
// a protocol fuzzer input; then replays it to make sure the seed reaches as far.
void RecordConversation(const fs::path& dir, const std::string& name, vs::EmulatorConfig config,
                        std::uint8_t options) {
    config.pace = false;
    config.latencyUs = 0;
    vs::LoggerModel model(config);
    vs::fuzz::AnswerRecorder recorder(model);
    vs::SimulatedLine line(&recorder);
    if (options & vs::fuzz::kWholeRun) {
        vs::ArchiveSlots slots;
        vs::fuzz::DriveWholeRun(line, options, slots);
        int read = 0;
        for (const vs::ArchiveSlot& slot : slots.slots)
            read += slot.Readable();
        std::vector<std::uint8_t> seed = {options};
        seed.insert(seed.end(), recorder.Script().begin(), recorder.Script().end());
        std::fprintf(stderr, "fuzz_seed_maker: protocol/%s: %d archives read, %zu bytes\n",
                     name.c_str(), read, seed.size());
        WriteSeed(dir, name, seed);
        return;
    }
    const vs::fuzz::DriveResult recorded = vs::fuzz::DriveRetrieval(line, options);

    std::vector<std::uint8_t> seed = {options};
    seed.insert(seed.end(), recorder.Script().begin(), recorder.Script().end());

    vs::fuzz::AnswerScript script({seed.data() + 1, seed.size() - 1});
    vs::SimulatedLine replayLine(&script);
    const vs::fuzz::DriveResult replayed = vs::fuzz::DriveRetrieval(replayLine, options);
    const bool same =
        replayed.identify == recorded.identify && replayed.session == recorded.session &&
        (replayed.image != nullptr) == (recorded.image != nullptr) &&
        (!recorded.image || (replayed.image->UsedLength() == recorded.image->UsedLength() &&
                             std::memcmp(replayed.image->Data(), recorded.image->Data(),
                                         recorded.image->UsedLength()) == 0));
    std::fprintf(stderr, "fuzz_seed_maker: protocol/%s: identify %u, session %u, %zu bytes%s\n",
                 name.c_str(), recorded.identify, recorded.session, seed.size(),
                 same ? "" : " (replay differs)");
    WriteSeed(dir, name, seed);
}

void MakeProtocolSeeds(const fs::path& dir) {
    vs::EmulatorConfig base;
    base.memorySize = 8192;
    base.archives[base.currentArchive].sampleCount = 40;
    RecordConversation(dir, "acknowledged", base, vs::fuzz::kAckFirst);
    RecordConversation(dir, "acknowledged-plain-first", base, 0);
    RecordConversation(dir, "session-only", base, vs::fuzz::kSkipIdentify);

    vs::EmulatorConfig plain = base;
    plain.plain = true;
    plain.plainEchoes = true;
    RecordConversation(dir, "plain", plain, 0);

    vs::EmulatorConfig noSpeed = base;
    noSpeed.faults.maskAck = vs::MaskAcknowledgement::kNone;
    RecordConversation(dir, "no-speed-command", noSpeed, vs::fuzz::kAckFirst);

    vs::EmulatorConfig wrongEcho = base;
    wrongEcho.faults.wrongEchoBaud = 57600;
    RecordConversation(dir, "line-test-falls-back", wrongEcho, vs::fuzz::kAckFirst);

    vs::EmulatorConfig corrupt = base;
    corrupt.faults.corruptBlock = 1;
    RecordConversation(dir, "corrupt-block", corrupt, vs::fuzz::kAckFirst);

    vs::EmulatorConfig wrapped = base;
    wrapped.archives[wrapped.currentArchive].wrapped = true;
    wrapped.archives[wrapped.currentArchive].channelEnable = 0x0F;
    RecordConversation(dir, "wrapped", wrapped, vs::fuzz::kAckFirst | vs::fuzz::kSkipIdentify);

    // A whole run over eight short archives, at 1200 baud so that eight line tests do not
    // make the seed long.
    vs::EmulatorConfig eight = base;
    eight.speedMask = 0x01;
    for (vs::DeploymentConfig& d : eight.archives) {
        d.wrapped = false;
        d.sampleCount = 12;
    }
    RecordConversation(dir, "whole-run", eight, vs::fuzz::kWholeRun);
    // Block 1 of the current archive spoilt once: its sum differs, and the row's second
    // reading gets it right.
    eight.archives[eight.currentArchive].sampleCount = 150;
    eight.faults.corruptBlock = 1;
    eight.faults.corruptArchive = eight.currentArchive;
    RecordConversation(dir, "whole-run-retried", eight, vs::fuzz::kWholeRun | vs::fuzz::kAckFirst);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_maker DIR\n");
        return 2;
    }
    setenv("TZ", "Europe/Berlin", 1);
    const fs::path root = argv[1];
    MakeImageSeeds(root / "image");
    MakeLayoutSeeds(root / "layout");
    MakeProtocolSeeds(root / "protocol");
    std::fprintf(stderr, "fuzz_seed_maker: %d seeds in %s\n", written, root.c_str());
    return 0;
}
