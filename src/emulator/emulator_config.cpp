/*
 * Supplies the eight sample deployments and keeps them in order of age around the ring of archive
 * slots. Both functions count by age, 0 being the newest, and place age n that many slots before
 * the current one, going from 0 back to 7. SetCurrentArchive relies on the deployments already
 * lying in that order around config.currentArchive.
 */
#include "emulator/emulator_config.h"

namespace vs {
namespace {

constexpr std::uint32_t kDay = 86400;
// 1998-05-02 00:00 in the logger's seconds from 1980-01-01.
constexpr std::uint32_t kNewestStart = 6696 * kDay;

struct DeploymentRow {
    const char* description;
    std::uint32_t sampleCount;
    std::uint16_t interval;  // half-seconds
    int preset;
    std::uint8_t channelEnable;
    bool wrapped;
    double meanTemperature;
    double dailySwing;
};

// Newest first. The third is stopped right after its launch, so its two samples end inside
// the header block; the second has gone round its ring twice.
constexpr DeploymentRow kDeployments[kArchiveCount] = {
    {"Lake Temp 1998", 900, 1200, 4, 0x07, false, 14.0, 2.0},
    {"Greenhouse RH", 0, 240, 5, 0x07, true, 22.0, 6.0},
    {"Cellar Survey", 2, 120, 4, 0x03, false, 11.0, 0.3},
    {"Boiler Room", 3000, 600, 3, 0x0F, false, 35.0, 4.0},
    {"Barn North Wall", 400, 1200, 4, 0x07, false, 8.0, 5.0},
    {"Well House", 1500, 900, 4, 0x07, false, 9.5, 1.0},
    {"Dock Piling 3", 60, 3600, 4, 0x07, false, 12.0, 1.5},
    {"Lake Temp 1997", 5000, 600, 4, 0x07, false, 13.0, 2.5},
};

}  // namespace

std::array<DeploymentConfig, kArchiveCount> DefaultDeployments(std::uint8_t currentArchive) {
    std::array<DeploymentConfig, kArchiveCount> out{};
    for (int age = 0; age < kArchiveCount; ++age) {
        const DeploymentRow& row = kDeployments[age];
        // Adding the slot count before taking the age away keeps the index from going negative:
        // with current archive 3, age 4 gives (3 + 8 - 4) % 8 = 7.
        DeploymentConfig& d =
            out[(currentArchive % kArchiveCount + kArchiveCount - age) % kArchiveCount];
        // Numbers run from 48 for the newest down to 41, with starts 45 days apart.
        d.deployment = static_cast<std::uint16_t>(48 - age);
        d.startTime = kNewestStart - static_cast<std::uint32_t>(age) * 45 * kDay;
        d.interval = row.interval;
        d.channelEnable = row.channelEnable;
        d.preset = row.preset;
        // This preset has two temperature channels, each followed by its fine byte; the other rows
        // keep the default curves of DeploymentConfig.
        if (row.preset == 3) {
            d.curves = {CurveKind::kTemperature, CurveKind::kFineTemperature,
                        CurveKind::kTemperature, CurveKind::kFineTemperature};
        }
        d.sampleCount = row.sampleCount;
        d.wrapped = row.wrapped;
        d.wrapCount = row.wrapped ? 2 : 0;
        d.wrapMarkerSlot = row.wrapped ? 1200 : 0;
        d.meanTemperature = row.meanTemperature;
        d.dailySwing = row.dailySwing;
        d.description = row.description;
    }
    return out;
}

void SetCurrentArchive(EmulatorConfig& config, std::uint8_t current) {
    current %= kArchiveCount;
    // Filled apart from config.archives, because writing in place would overwrite deployments that
    // have yet to move. Going from current archive 3 to 0, the second newest moves from slot 2 to
    // slot 7.
    std::array<DeploymentConfig, kArchiveCount> moved{};
    for (int age = 0; age < kArchiveCount; ++age) {
        moved[(current + kArchiveCount - age) % kArchiveCount] =
            config.archives[(config.currentArchive % kArchiveCount + kArchiveCount - age) %
                            kArchiveCount];
    }
    config.archives = moved;
    config.currentArchive = current;
}

}  // namespace vs
