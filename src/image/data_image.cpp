#include "image/data_image.h"

#include <new>

#include "core/time_zone.h"

namespace vs {

DataImage::DataImage() {
    InitEpoch();
}

DataImage::~DataImage() = default;

bool DataImage::SampleFlag(std::uint32_t) const {
    return false;
}

void DataImage::SampleTime(std::uint32_t, std::time_t& time, std::uint8_t& halfSecond) const {
    time = 0;
    halfSecond = 0;
}

std::uint32_t DataImage::SampleHalfSeconds(std::uint32_t) const {
    return 0;
}

float DataImage::SampleValue(std::uint32_t, std::uint32_t) const {
    return 0.0f;
}

void DataImage::ValueRangeFlagged(std::uint32_t, std::uint32_t, std::uint32_t, float& minimum,
                                  float& maximum, std::uint8_t& minimumFlag,
                                  std::uint8_t& maximumFlag) const {
    minimum = 0.0f;
    maximum = 0.0f;
    minimumFlag = 0;
    maximumFlag = 0;
}

void DataImage::ValueRange(std::uint32_t, std::uint32_t, std::uint32_t, float& minimum,
                           float& maximum) const {
    minimum = 0.0f;
    maximum = 0.0f;
}

std::uint32_t DataImage::PointCount() const {
    return 0;
}
std::uint32_t DataImage::FullPointCount() const {
    return 0;
}
std::uint32_t DataImage::EndMarker() const {
    return 0;
}
std::time_t DataImage::StartTime() const {
    return 0;
}
std::uint16_t DataImage::WrapCount() const {
    return 0;
}
bool DataImage::WrapMode() const {
    return false;
}
const char* DataImage::Description() const {
    return "-";
}
const char* DataImage::LoggerText() const {
    return "-";
}

// The logger's clock counts seconds from 1980-01-01 00:00:00 local standard time: daylight
// saving is never in force at its origin, whatever the date says. The standard offset is
// the zone's smaller one around that day, so that a zone whose data call its winter time
// daylight saving (Ireland) counts from the same instant as its neighbours.
void DataImage::InitEpoch() {
    std::tm origin{};
    origin.tm_year = 80;
    origin.tm_mon = 0;
    origin.tm_mday = 1;
    const std::time_t newYear = ::timegm(&origin);
    epoch_ = newYear - StandardOffsetAround(newYear);
}

int DataImage::AllocateData() {
    std::vector<std::uint8_t>().swap(data_);
    try {
        data_.resize(MemorySize());
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(data_);
        return -1;
    }
    return 0;
}

}  // namespace vs
