// The archive image's header: the launch header fields the logger stores, the setters that
// prepare the next launch in the header copy, and the decoding of sizes, wrap state and the
// channel layout once a header has arrived.
#include "image/logger_image.h"

#include <algorithm>
#include <bit>

#include "core/byte_order.h"
#include "image/header_layout.h"

namespace vs {

namespace {

constexpr std::uint16_t kRequiredLayoutVersion = 2;

bool Bit(std::uint8_t byte, int i) {
    return i >= 0 && i < 8 && ((byte >> i) & 1) != 0;
}

}  // namespace

LoggerImage::LoggerImage() = default;

LoggerImage::~LoggerImage() {
    if (layout_)
        layout_->Release();
}

std::uint32_t LoggerImage::SerialNumber() const {
    return ReadU32BE(&headerCopy_[header::kSerialNumber]);
}
std::uint16_t LoggerImage::LevelWord() const {
    return ReadU16BE(&headerCopy_[header::kLevelWord]);
}
std::uint16_t LoggerImage::TypeWord() const {
    return ReadU16BE(&headerCopy_[header::kTypeWord]);
}

std::uint32_t LoggerImage::MemorySize() const {
    return header::MemorySizeOfCode(headerCopy_[header::kConfiguration] >> 4);
}

std::uint8_t LoggerImage::ConfigByte() const {
    return headerCopy_[header::kConfiguration];
}
bool LoggerImage::ConfigBit(int i) const {
    return Bit(ConfigByte(), i);
}
std::uint16_t LoggerImage::ConfigChannelCount() const {
    return static_cast<std::uint16_t>(std::popcount(unsigned(ConfigByte() & header::kChannelBits)));
}

std::uint8_t LoggerImage::GroupedFlags() const {
    return headerCopy_[header::kSensorPresent];
}
bool LoggerImage::IsGrouped(int channel) const {
    return channel >= 0 && channel < header::kChannelCount && Bit(GroupedFlags(), channel);
}
std::uint8_t LoggerImage::SensorIdentifier(int channel) const {
    return IsGrouped(channel) ? headerCopy_[header::kSensorIds + channel] : 0;
}

std::uint16_t LoggerImage::StoredChecksum() const {
    return ReadU16BE(&headerCopy_[header::kChecksum]);
}
std::uint32_t LoggerImage::ComputedChecksum() const {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < header::kChecksummed; ++i)
        sum += headerCopy_[i];
    return sum;
}
void LoggerImage::StoreChecksum() {
    WriteU16BE(&headerCopy_[header::kChecksum], ComputedChecksum());
}

std::uint16_t LoggerImage::DeploymentNumber() const {
    return ReadU16BE(&headerCopy_[header::kDeployment]);
}

std::uint32_t LoggerImage::RawStartTime() const {
    return ReadU32BE(&headerCopy_[header::kStartTime]);
}
std::time_t LoggerImage::StartTime() const {
    return static_cast<std::time_t>(RawStartTime()) + epoch_;
}
// The field holds 32 bits of seconds from 1980; a time outside that span keeps its low 32
// bits, and the returned getter shows what was stored.
std::time_t LoggerImage::SetStartTime(std::time_t t) {
    const auto seconds = static_cast<std::int64_t>(t) - static_cast<std::int64_t>(epoch_);
    WriteU32BE(&headerCopy_[header::kStartTime], static_cast<std::uint32_t>(seconds));
    return StartTime();
}

std::uint32_t LoggerImage::StartDelay() const {
    return header::kNoStartDelay - ReadU24BE(&headerCopy_[header::kStartDelay]);
}
std::uint32_t LoggerImage::SetStartDelay(std::uint32_t halfSeconds) {
    WriteU24BE(&headerCopy_[header::kStartDelay], header::kNoStartDelay - halfSeconds);
    return StartDelay();
}

std::uint8_t LoggerImage::ChannelFlags() const {
    return headerCopy_[header::kChannelEnable];
}
std::uint8_t LoggerImage::SetChannelFlags(std::uint8_t flags) {
    headerCopy_[header::kChannelEnable] = flags;
    return ChannelFlags();
}
// Asked for every value of every sample, so a table rather than a bit count.
std::uint16_t LoggerImage::SampleSize() const {
    static constexpr std::uint8_t kBitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kBitsSet[ChannelFlags() & header::kChannelBits];
}
// Bits 4 to 7 of the byte are not channels (bit 7 is the wrap mode), so only 0 to 3 count.
bool LoggerImage::IsChannelEnabled(int channel) const {
    return channel >= 0 && channel < header::kChannelCount && Bit(ChannelFlags(), channel);
}
bool LoggerImage::EnableChannel(int channel, bool on) {
    if (channel < 0 || channel >= header::kChannelCount)
        return false;
    const auto bit = static_cast<std::uint8_t>(1u << channel);
    std::uint8_t& flags = headerCopy_[header::kChannelEnable];
    flags = on ? static_cast<std::uint8_t>(flags | bit) : static_cast<std::uint8_t>(flags & ~bit);
    // Whether the block still decodes for the new set of channels shows in the layout; the
    // bit is changed either way.
    (void)RebuildLayout();
    return IsChannelEnabled(channel);
}

bool LoggerImage::WrapMode() const {
    return (ChannelFlags() & header::kWrapModeBit) != 0;
}
bool LoggerImage::SetWrapMode(bool on) {
    std::uint8_t& flags = headerCopy_[header::kChannelEnable];
    flags = on ? static_cast<std::uint8_t>(flags | header::kWrapModeBit)
               : static_cast<std::uint8_t>(flags & ~header::kWrapModeBit);
    return WrapMode();
}

std::uint32_t LoggerImage::Interval() const {
    return (65536u - ReadU16BE(&headerCopy_[header::kInterval])) % 65536u;
}
std::uint32_t LoggerImage::SetInterval(std::uint32_t halfSeconds) {
    WriteU16BE(&headerCopy_[header::kInterval], (65536u - halfSeconds % 65536u) % 65536u);
    return Interval();
}

std::uint8_t LoggerImage::UsedBlocks() const {
    return headerCopy_[header::kUsedBlocks];
}
std::uint8_t LoggerImage::SetUsedBlocks(std::uint8_t blocks) {
    headerCopy_[header::kUsedBlocks] = blocks;
    return UsedBlocks();
}

std::uint16_t LoggerImage::WrapCount() const {
    return ReadU16BE(&headerCopy_[header::kWrapCount]);
}
std::uint16_t LoggerImage::SetWrapCount(std::uint16_t count) {
    WriteU16BE(&headerCopy_[header::kWrapCount], count);
    return WrapCount();
}

const char* LoggerImage::LoggerText() const {
    return loggerText_.data();
}
const char* LoggerImage::Description() const {
    return description_.data();
}

// Up to and including the text's zero, at most the 41 bytes of the field; the field always
// ends with a zero at its last byte, so a longer text keeps its first 40 characters.
const char* LoggerImage::SetDescription(const char* text) {
    if (text == nullptr)
        text = "";
    std::uint8_t* field = &headerCopy_[header::kDescription];
    std::size_t length = 0;
    while (length < header::kDescriptionField && text[length] != '\0')
        ++length;
    std::copy(text, text + length, field);
    if (length < header::kDescriptionField)
        field[length] = 0;
    headerCopy_[header::kDescriptionEnd] = 0;
    RefreshTexts();
    return Description();
}

void LoggerImage::RefreshTexts() {
    const auto copyText = [this](std::size_t offset, std::size_t field, char* out) {
        const auto* begin = &headerCopy_[offset];
        const auto* end = std::find(begin, begin + field, std::uint8_t{0});
        std::copy(begin, end, out);
        out[end - begin] = '\0';
    };
    copyText(header::kLoggerText, header::kLoggerTextLength, loggerText_.data());
    copyText(header::kDescription, header::kDescriptionField - 1, description_.data());
}

ResultCode LoggerImage::DecodeHeader() {
    RefreshTexts();
    if (const ResultCode r = RebuildLayout(); r != rc::kOk)
        return r;
    wrapped_ = (WrapCount() > 0 && WrapMode()) ? 1 : 0;
    headerSize_ = header::HeaderSizeOfMemory(MemorySize());
    return rc::kOk;
}

// The layout refers to the block in the header copy in place, which lives as long as the image.
ResultCode LoggerImage::RebuildLayout() {
    if (layout_) {
        layout_->Release();
        layout_.reset();
    }
    layout_ = std::make_unique<ChannelLayout>();

    ChannelDescription description;
    description.channelCount = ChannelSlotCount();
    for (int i = 0; i < header::kChannelCount; ++i) {
        description.grouped[i] = IsGrouped(i) ? 1 : 0;
        description.sensorIdentifier[i] = SensorIdentifier(i);
        description.enabled[i] = IsChannelEnabled(i) ? 1 : 0;
    }
    description.grouped[4] = 0;
    description.sensorIdentifier[4] = 0;
    description.enabled[4] = 1;

    byteValues_.clear();
    const ResultCode r =
        layout_->Decode(LayoutBlock(), header::kLayoutArea, description, kRequiredLayoutVersion);
    if (r != rc::kOk)
        return r;
    if (layout_->BytesConsumed() > header::kLayoutArea)
        return rc::kLayoutRefused;
    BuildByteValues();
    return rc::kOk;
}

// A measurement of one channel depends on nothing but its parameters and that channel's
// sample byte, so its 256 possible values are worked out once, here, instead of a conversion
// (logarithms, exponentials) for every sample.
void LoggerImage::BuildByteValues() {
    const std::uint16_t count = layout_->MeasurementCount();
    byteValues_.assign(count, {});
    std::uint8_t expanded[kExpandedSampleSize] = {};
    for (std::uint16_t m = 0; m < count; ++m) {
        const Measurement& measurement = layout_->GetMeasurement(m);
        if (measurement.inputCount != 1 || measurement.inputChannels.empty() ||
            measurement.inputChannels[0] >= kExpandedSampleSize) {
            continue;
        }
        const std::uint16_t slot = measurement.inputChannels[0];
        auto& table = byteValues_[m].emplace();
        for (int b = 0; b < 256; ++b) {
            expanded[slot] = static_cast<std::uint8_t>(b);
            table[b] = ConvertMeasurement(expanded, measurement);
        }
        expanded[slot] = 0;
    }
}

void LoggerImage::PrepareRelaunch(std::int16_t leadSeconds) {
    PrepareRelaunch(leadSeconds, std::time(nullptr));
}

// The channel-enable byte starts again from the channels fitted, keeping only those that
// recorded last time and still exist; the wrap mode carries over, the block count restarts.
// The logger counts the start delay from the end of the upload, so the new deployment
// starts at now + delay + lead whatever the old start was: keeping an old start that
// happens to lie near now would misdate every sample of the new deployment by the delay.
void LoggerImage::PrepareRelaunch(std::int16_t leadSeconds, std::time_t now) {
    bool keep[header::kChannelCount];
    for (int i = 0; i < header::kChannelCount; ++i)
        keep[i] = IsChannelEnabled(i) && ConfigBit(i);
    const bool wrapMode = WrapMode();
    SetChannelFlags(ConfigByte());
    for (int i = 0; i < header::kChannelCount; ++i)
        EnableChannel(i, keep[i]);
    SetWrapMode(wrapMode);
    SetUsedBlocks(0);
    SetStartTime(now + StartDelay() / 2 + leadSeconds);
}

}  // namespace vs
