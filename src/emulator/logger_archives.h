// The logger's memory: the images of its eight archived deployments, built from an
// EmulatorConfig. Each image is memorySize bytes, header block first; its first usedLength
// bytes are exactly what a correct download saves as a .dtf file.
#pragma once

#include <array>
#include <optional>

#include "emulator/emulator_config.h"
#include "image/archive_builder.h"

namespace vs {

using LoggerArchives = std::array<BuiltArchive, kArchiveCount>;

// The builder's parameters for archive `number` of a logger.
ArchivePlan DeploymentPlan(const EmulatorConfig& config, int number);

// The fill of archive `number` when it is a slot without a deployment (FF erased, 00
// cleared), or none.
std::optional<std::uint8_t> EmptySlotFill(const EmulatorConfig& config, int number);

LoggerArchives BuildLoggerArchives(const EmulatorConfig& config);

}  // namespace vs
