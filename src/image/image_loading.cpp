// Accepting an archive image held in memory, typically a .dtf file read back from disk. The
// bytes are untrusted: every check that retrieval makes as the bytes arrive from the logger
// is made here, in the same order, and nothing is read past the length given.
#include <algorithm>

#include "image/header_layout.h"
#include "image/logger_image.h"

namespace vs {

ResultCode LoggerImage::LoadImage(const std::uint8_t* bytes, std::size_t length) {
    std::vector<std::uint8_t>().swap(data_);
    usedLength_ = 0;
    endMarker_ = 0;
    indexOffset_ = 0;
    const auto refuse = [this](ResultCode r) {
        std::vector<std::uint8_t>().swap(data_);
        usedLength_ = 0;
        endMarker_ = 0;
        indexOffset_ = 0;
        return r;
    };

    if (bytes == nullptr)
        length = 0;
    if (length < header::kLaunchHeaderSize)
        return rc::kImageTruncated;
    if (!header::IsLoggerDeviceType(bytes[header::kDeviceType]))
        return rc::kWrongDevice;
    if (!header::LevelKeepsArchives(bytes[header::kLevel]))
        return rc::kLevelTooLow;

    // The layout described the header that is being replaced; a new one is built from the
    // new header once its checksum holds.
    if (layout_) {
        layout_->Release();
        layout_.reset();
    }
    byteValues_.clear();
    std::copy(bytes, bytes + header::kLaunchHeaderSize, headerCopy_.begin());
    RefreshTexts();
    if (StoredChecksum() != ComputedChecksum() % 65536)
        return rc::kHeaderChecksum;
    if (const ResultCode r = DecodeHeader(); r != rc::kOk)
        return r;

    const std::uint32_t memorySize = MemorySize();
    if (length < headerSize_)
        return refuse(rc::kImageTruncated);

    std::uint32_t used = 0;
    if (IsWrapped()) {
        // The whole ring is the file; its one zero byte is where the logger stopped writing.
        if (length < memorySize)
            return refuse(rc::kImageTruncated);
        for (std::uint32_t p = headerSize_; p < memorySize; ++p) {
            if (bytes[p] != 0)
                continue;
            if (endMarker_ != 0)
                return refuse(rc::kSecondEndMarker);
            SetEndMarker(p);
        }
        // A ring without a marker, or with one off the sample grid, is read all the same, as
        // far as it can be (EndMarkerPlacement).
        used = memorySize;
    } else {
        // The first zero ends the file; a memory without one was filled to its end.
        const std::size_t available = std::min<std::size_t>(length, memorySize);
        const std::uint8_t* marker = std::find(bytes + headerSize_, bytes + available, 0);
        if (marker != bytes + available) {
            SetEndMarker(static_cast<std::uint32_t>(marker - bytes));
            used = endMarker_ + 1;
        } else if (available < memorySize) {
            return refuse(rc::kImageTruncated);
        } else {
            used = memorySize;
        }
    }

    if (AllocateData() != 0)
        return refuse(rc::kNoMemory);
    std::copy(bytes, bytes + used, data_.begin());
    // The header block the logger sends is 256 bytes; its tail is the first data.
    std::fill(headerCopy_.begin() + header::kLaunchHeaderSize, headerCopy_.end(), std::uint8_t{0});
    std::copy(bytes + header::kLaunchHeaderSize,
              bytes + std::min<std::size_t>(used, header::kBlockSize),
              headerCopy_.begin() + header::kLaunchHeaderSize);
    SetUsedLength(used);
    ComputeIndexOffset();

    const std::uint32_t points = PointCount();
    for (std::uint32_t j = 1; j < points; ++j) {
        if (SampleHalfSeconds(j - 1) >= SampleHalfSeconds(j)) {
            return refuse(rc::kTimesNotIncreasing);
        }
    }
    return rc::kOk;
}

}  // namespace vs
