#include "archive/copy_extension.h"

#include <algorithm>
#include <cstdint>

#include "archive/deployment_identity.h"
#include "image/header_layout.h"

namespace vs {

namespace {

bool SameDeploymentHeader(const LoggerImage& a, const LoggerImage& b) {
    const std::span<const std::uint8_t> x(a.HeaderCopy(), header::kLaunchHeaderSize);
    const std::span<const std::uint8_t> y(b.HeaderCopy(), header::kLaunchHeaderSize);
    return SameDeployment(x, y) && a.WrapCount() == b.WrapCount();
}

}  // namespace

bool ExtendsCopy(const LoggerImage& copy, const LoggerImage& longer) {
    // The wrap mode is a header byte too.
    if (!SameDeploymentHeader(copy, longer))
        return false;
    // A ring without a marker has samples that no sample number reaches: only the same bytes
    // hold them.
    if (copy.EndMarkerPlacement() == MarkerPlacement::kMissing) {
        return copy.UsedLength() == longer.UsedLength() &&
               std::equal(copy.Data(), copy.Data() + copy.UsedLength(), longer.Data());
    }
    // Sample i of an image is sample IndexOffset() + i of the deployment.
    const std::uint64_t copyFirst = copy.IndexOffset();
    const std::uint64_t copyEnd = copyFirst + copy.PointCount();
    const std::uint64_t longerFirst = longer.IndexOffset();
    const std::uint64_t longerEnd = longerFirst + longer.PointCount();
    if (copyFirst < longerFirst || copyEnd > longerEnd)
        return false;
    const auto shift = static_cast<std::uint32_t>(copyFirst - longerFirst);
    for (std::uint32_t i = 0; i < copy.PointCount(); ++i) {
        const auto mine = copy.SampleBytes(i);
        const auto theirs = longer.SampleBytes(i + shift);
        if (mine.empty() || !std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end()))
            return false;
    }
    return true;
}

}  // namespace vs
