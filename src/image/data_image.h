// The in-memory image of one logger data file: the bytes exactly as they are saved, plus the
// questions the rest of the system asks of such a file. The base answers for an image with
// no samples; LoggerImage is the archive image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "core/result_code.h"

namespace vs {

class DataImage {
public:
    DataImage();
    virtual ~DataImage();
    DataImage(const DataImage&) = delete;
    DataImage& operator=(const DataImage&) = delete;

    virtual bool SampleFlag(std::uint32_t index) const;
    virtual void SampleTime(std::uint32_t index, std::time_t& time, std::uint8_t& halfSecond) const;
    virtual std::uint32_t SampleHalfSeconds(std::uint32_t index) const;
    virtual float SampleValue(std::uint32_t index, std::uint32_t measurement) const;
    virtual void ValueRangeFlagged(std::uint32_t first, std::uint32_t last,
                                   std::uint32_t measurement, float& minimum, float& maximum,
                                   std::uint8_t& minimumFlag, std::uint8_t& maximumFlag) const;
    virtual void ValueRange(std::uint32_t first, std::uint32_t last, std::uint32_t measurement,
                            float& minimum, float& maximum) const;
    virtual std::uint32_t PointCount() const;
    virtual std::uint32_t FullPointCount() const;
    virtual std::uint32_t EndMarker() const;
    virtual std::time_t StartTime() const;
    virtual std::uint16_t WrapCount() const;
    virtual bool WrapMode() const;
    virtual const char* Description() const;
    virtual const char* LoggerText() const;

    // Validates a complete image of `length` bytes and takes a copy of it. Never reads
    // past `length`; a too-short image gives 30.
    virtual ResultCode LoadImage(const std::uint8_t* bytes, std::size_t length) = 0;
    virtual std::uint32_t SerialNumber() const = 0;
    virtual std::uint16_t LevelWord() const = 0;
    virtual std::uint16_t TypeWord() const = 0;

    virtual void InitEpoch();
    // A buffer of exactly MemorySize bytes; 0, or -1 when there is no memory.
    virtual int AllocateData();
    virtual std::uint32_t MemorySize() const = 0;
    virtual std::uint32_t UsedLength() const { return usedLength_; }
    virtual void SetUsedLength(std::uint32_t length) { usedLength_ = length; }

    // The image's bytes; the first UsedLength of them are the data file.
    bool HasData() const { return !data_.empty(); }
    const std::uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }
    std::uint8_t* MutableData() { return data_.empty() ? nullptr : data_.data(); }
    std::size_t DataSize() const { return data_.size(); }
    std::time_t Epoch() const { return epoch_; }

protected:
    std::vector<std::uint8_t> data_;  // empty when there is no buffer
    std::time_t epoch_ = 0;           // 1980-01-01 00:00:00 local standard time
    std::uint32_t usedLength_ = 0;
};

}  // namespace vs
