#include "image_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "archive/archive_export.h"
#include "archive/measurement_columns.h"
#include "fuzz_check.h"
#include "image/header_layout.h"

namespace vs::fuzz {

namespace {

// Above this many values (samples times measurements) an image is walked at its edges, its
// seam and in strides while fuzzing, so that the fuzzer keeps its pace on large memories;
// VAULTSCAN_FUZZ_EVERY_SAMPLE=1 (the corpus replay of scripts/fuzz) walks every sample.
constexpr std::uint64_t kEverySampleBudget = 2048;

// Keeps the compiler from dropping reads whose results nothing else uses.
volatile double sink = 0.0;

void Consume(double value) {
    if (!std::isnan(value))
        sink = sink + value;
}

// A text accessor must give a terminated string inside its field's width.
void CheckText(const char* text, std::size_t maxLength) {
    FUZZ_CHECK(text != nullptr);
    FUZZ_CHECK(std::strlen(text) <= maxLength);
}

void WalkLayout(const LoggerImage& image) {
    const ChannelLayout* layout = image.Layout();
    FUZZ_CHECK(layout != nullptr);
    FUZZ_CHECK(layout->BytesConsumed() <= header::kLayoutArea);
    for (std::size_t c = 0; c < layout->ChannelCount(); ++c) {
        const LayoutChannel& channel = layout->Channel(c);
        FUZZ_CHECK(channel.sensor != nullptr);
        Consume(channel.sensor->name.size() + channel.sensor->modelCode.size());
    }
    for (std::size_t m = 0; m < layout->MeasurementCount(); ++m) {
        const Measurement& measurement = layout->GetMeasurement(m);
        FUZZ_CHECK(measurement.inputChannels.size() == measurement.inputCount);
        for (std::uint16_t input : measurement.inputChannels) {
            FUZZ_CHECK(input < layout->ChannelCount());
        }
        Consume(measurement.quantity.size() + measurement.unit.size());
    }
}

void WalkHeader(const LoggerImage& image) {
    Consume(image.SerialNumber() + image.LevelWord() + image.TypeWord() + image.ConfigByte());
    Consume(image.ConfigChannelCount() + image.GroupedFlags() + image.StoredChecksum());
    Consume(image.ComputedChecksum() + image.DeploymentNumber() + image.RawStartTime());
    Consume(image.StartDelay() + image.ChannelFlags() + image.UsedBlocks() + image.Interval());
    Consume(static_cast<double>(image.StartTime()) + image.WrapCount() + image.WrapMode());
    for (int i = -1; i <= 5; ++i) {
        Consume(image.ConfigBit(i) + image.IsGrouped(i) + image.IsChannelEnabled(i));
    }
    for (std::uint16_t s = 0; s <= 5; ++s)
        Consume(image.FullPointCountFor(s));
    CheckText(image.Description(), 40);
    CheckText(image.LoggerText(), 41);
}

// The value of measurement m at sample i worked out from the image's bytes the long way:
// find the sample, spread it over the channel slots, turn the bytes into raw readings and
// call the measurement's conversion. A second opinion on SampleValue, whatever shortcuts
// (tables of values per byte) the image takes.
float ExpectedValue(const LoggerImage& image, std::uint32_t i, std::uint32_t m) {
    const ChannelLayout* layout = image.Layout();
    const std::uint32_t s = image.SampleSize();
    if (layout == nullptr || m >= layout->MeasurementCount() || s == 0 || i >= image.PointCount())
        return 0.0f;
    // Where each of the sample's bytes lies: in a row after the header, or in a ring from
    // the slot after the marker's on, going on after the header byte by byte at the end of
    // memory.
    const std::uint64_t header = image.HeaderSize();
    const std::uint64_t ring = image.MemorySize() > header ? image.MemorySize() - header : 0;
    std::uint64_t where[LoggerImage::kExpandedSampleSize] = {};
    for (std::uint32_t j = 0; j < s; ++j) {
        if (!image.IsWrapped()) {
            where[j] = header + std::uint64_t{i} * s + j;
        } else if (ring == 0 || image.EndMarker() < header) {
            return 0.0f;
        } else {
            where[j] =
                header + (image.EndMarker() - header + std::uint64_t{s} * (i + 1) + j) % ring;
        }
        if (where[j] >= image.UsedLength())
            return 0.0f;  // outside the received bytes
    }
    std::uint8_t expanded[LoggerImage::kExpandedSampleSize] = {};
    for (int channel = 0, j = 0; channel < 4 && j < static_cast<int>(s); ++channel) {
        if (image.IsChannelEnabled(channel))
            expanded[channel] = image.Data()[where[j++]];
    }
    const Measurement& measurement = layout->GetMeasurement(m);
    const std::uint16_t k = measurement.inputCount;
    if (k == 0 || k > LoggerImage::kExpandedSampleSize || measurement.conversion == nullptr)
        return 0.0f;
    std::uint16_t readings[LoggerImage::kExpandedSampleSize];
    for (std::uint16_t input = 0; input < k; ++input) {
        const std::uint8_t b = expanded[measurement.inputChannels[input]];
        readings[input] = b == 0 ? 128 : static_cast<std::uint16_t>(b * 256 - 128);
    }
    float value = 0.0f;
    measurement.conversion(value, measurement.params, {readings, k});
    return value;
}

bool SameValue(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void WalkSample(const LoggerImage& image, std::uint32_t i, std::uint16_t measurements) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(i, time, half);
    FUZZ_CHECK(half <= 1);
    Consume(static_cast<double>(time) + image.SampleHalfSeconds(i) + image.SampleFlag(i));
    // One past the last measurement (and the sample one past the last) are asked on purpose.
    for (std::uint32_t m = 0; m <= measurements; ++m) {
        const float value = image.SampleValue(i, m);
        if (!SameValue(value, ExpectedValue(image, i, m))) {
            std::fprintf(stderr, "sample %u measurement %u: %g, expected %g\n", i, m, value,
                         ExpectedValue(image, i, m));
        }
        FUZZ_CHECK(SameValue(value, ExpectedValue(image, i, m)));
    }
}

// The samples where positions are computed differently: both ends, and in a ring the seam
// where a sample's position passes the end of memory and continues after the header.
void WalkSampleEdges(const LoggerImage& image, std::uint32_t points, std::uint16_t measurements) {
    constexpr std::uint32_t kEdge = 16;
    const auto walkAround = [&](std::uint32_t centre) {
        const std::uint32_t first = centre > kEdge ? centre - kEdge : 0;
        for (std::uint32_t i = first; i <= points && i < centre + kEdge; ++i) {
            WalkSample(image, i, measurements);
        }
    };
    walkAround(0);
    walkAround(points);
    const std::uint16_t s = image.SampleSize();
    if (image.IsWrapped() && s != 0 && image.EndMarker() < image.MemorySize()) {
        walkAround((image.MemorySize() - image.EndMarker()) / s);
    }
    // And 64 strides through the middle.
    const std::uint32_t stride = std::max<std::uint32_t>(points / 64, 1);
    for (std::uint32_t i = 0; i < points; i += stride)
        WalkSample(image, i, measurements);
}

void WalkSamples(const LoggerImage& image, bool everySample) {
    const std::uint32_t points = image.PointCount();
    const std::uint16_t measurements = image.Layout() ? image.Layout()->MeasurementCount() : 0;
    if (everySample) {
        // One past the last sample too: the list shows the end time as that sample's time.
        for (std::uint32_t i = 0; i <= points; ++i)
            WalkSample(image, i, measurements);
    } else {
        WalkSampleEdges(image, points, measurements);
    }
    const std::uint32_t rangeLast = everySample ? points : std::min<std::uint32_t>(points, 32);
    for (std::uint32_t m = 0; m <= measurements; ++m) {
        float minimum = 0.0f;
        float maximum = 0.0f;
        std::uint8_t minimumFlag = 0;
        std::uint8_t maximumFlag = 0;
        image.ValueRangeFlagged(0, rangeLast, m, minimum, maximum, minimumFlag, maximumFlag);
        image.ValueRange(points - rangeLast / 2, points + 1, m, minimum, maximum);
        Consume(minimum + maximum + minimumFlag + maximumFlag);

        const std::uint8_t expanded[LoggerImage::kExpandedSampleSize] = {0, 1, 0x80, 0xFF, 0};
        char text[32];
        image.FormatRecordValue(text, sizeof text, m, expanded);
        FUZZ_CHECK(std::strlen(text) < sizeof text);
        Consume(image.RecordValue(m, expanded) + image.RecordValue(m, nullptr));
    }
}

void WalkExports(const LoggerImage& image, bool everySample, bool json) {
    const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
    FUZZ_CHECK(labels.size() == image.Layout()->MeasurementCount());

    if (everySample) {
        std::string csv;
        ExportCsv(image, csv);
        FUZZ_CHECK(!csv.empty());
    }

    // The exports promise UTF-8 whatever 8-bit text the logger stored; the default dump
    // throws on anything else, and an exception escaping here is a finding.
    const nlohmann::ordered_json info = DescribeArchive(image);
    const std::string text = info.dump();
    FUZZ_CHECK(!text.empty());

    // The JSON export holds every sample; one walk of a short archive shows its paths.
    if (json && image.PointCount() <= 64) {
        std::string exported;
        ExportJson(image, info, exported);
        FUZZ_CHECK(nlohmann::json::accept(exported));
    }
}

bool WalkEverySample(const LoggerImage& image) {
    static const bool always = std::getenv("VAULTSCAN_FUZZ_EVERY_SAMPLE") != nullptr;
    const std::uint32_t measurements = image.Layout() ? image.Layout()->MeasurementCount() : 0;
    return always || std::uint64_t{image.PointCount()} * (measurements + 1) <= kEverySampleBudget;
}

}  // namespace

void WalkImage(const LoggerImage& image, bool json) {
    const bool everySample = WalkEverySample(image);
    FUZZ_CHECK(image.HasData());
    FUZZ_CHECK(image.UsedLength() <= image.DataSize());
    FUZZ_CHECK(image.UsedLength() <= image.MemorySize());
    FUZZ_CHECK(image.HeaderSize() == 244 || image.HeaderSize() == 248);
    if (image.SampleSize() != 0)
        FUZZ_CHECK(image.PointCount() <= image.FullPointCount());
    WalkHeader(image);
    WalkLayout(image);
    WalkSamples(image, everySample);
    WalkExports(image, everySample, json);
}

void WalkRelaunch(LoggerImage& image) {
    const std::uint8_t flags = image.ChannelFlags();
    for (int channel = 0; channel < 4; ++channel) {
        image.EnableChannel(channel, !image.IsChannelEnabled(channel));
        const std::uint32_t points = image.PointCount();
        const std::uint16_t measurements = image.Layout() ? image.Layout()->MeasurementCount() : 0;
        for (std::uint32_t m = 0; m < measurements; ++m) {
            Consume(image.SampleValue(0, m) + image.SampleValue(points ? points - 1 : 0, m));
        }
    }
    image.SetChannelFlags(flags);
    image.SetWrapMode(!image.WrapMode());
    image.SetDescription("a description longer than the forty characters of its field");
    CheckText(image.Description(), 40);
    image.PrepareRelaunch(-30, 1000000000);
    image.PrepareRelaunch(600, 0);
    image.StoreChecksum();
    FUZZ_CHECK(image.StoredChecksum() == image.ComputedChecksum() % 65536);
}

}  // namespace vs::fuzz
