// Archives for the viewer's tests: a full memory of the default preset (temperatures in °C
// and °F, humidity, the battery on the empty slot) with a slow cycle and one spike, written
// to a temporary folder when a file is needed.
#pragma once

#include <cmath>
#include <memory>
#include <optional>

#include <QFile>
#include <QString>

#include "image/archive_builder.h"
#include "image/logger_image.h"

namespace vs::gui::test {

inline constexpr std::uint32_t kSpikeSample = 4321;

// `samples` samples; none given: every slot of the memory but the end marker's.
inline ArchivePlan CyclePlan(std::uint32_t memorySize = 65536,
                             std::optional<std::size_t> samples = std::nullopt) {
    ArchivePlan plan;
    plan.memorySize = memorySize;
    plan.channelEnable = 0x0F;
    plan.interval = 600;  // 5 minutes
    plan.description = "Greenhouse";
    plan.deployment = 7;
    const std::size_t count = samples.value_or(RingSampleCount(memorySize, 4));
    for (std::size_t i = 0; i < count; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            const double phase = i / 288.0 * 6.283 + channel;
            plan.samples.push_back(static_cast<std::uint8_t>(128 + 60 * std::sin(phase)));
        }
    }
    if (count > kSpikeSample)
        plan.samples[kSpikeSample * 4] = 250;
    return plan;
}

inline std::unique_ptr<LoggerImage> Load(const BuiltArchive& built) {
    const std::vector<std::uint8_t> file = built.File();
    auto image = std::make_unique<LoggerImage>();
    if (image->LoadImage(file.data(), file.size()) != 0)
        return nullptr;
    return image;
}

inline bool WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

}  // namespace vs::gui::test
