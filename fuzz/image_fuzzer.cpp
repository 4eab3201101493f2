// A .dtf file is whatever a user hands us. Loading one must refuse anything that is not an
// archive image with a result code, and an image it accepts must answer every question the
// list, `vaultscan info` and `vaultscan export` ask of it without reading outside its bytes.
//
// Input: a mode byte, then the file. Mode bit 0 stores the right header checksum in the file
// first, so that mutations of the header reach the layout and the samples instead of
// stopping at the checksum. Mode bit 1 also walks the relaunch setters, which rebuild the
// layout under the received bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "image/logger_image.h"
#include "image_walk.h"

namespace {

constexpr std::uint8_t kFixChecksum = 0x01;
constexpr std::uint8_t kRelaunch = 0x02;
constexpr std::size_t kChecksumOffset = 182;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Times are local; a fixed zone keeps every run the same.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    // The file in a buffer of exactly its length, so that a read past its end is caught.
    const std::size_t length = size - 1;
    const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[length ? length : 1]);
    std::memcpy(file.get(), data + 1, length);
    if ((mode & kFixChecksum) && length >= kChecksumOffset + 2) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < kChecksumOffset; ++i)
            sum += file[i];
        file[kChecksumOffset] = static_cast<std::uint8_t>(sum >> 8);
        file[kChecksumOffset + 1] = static_cast<std::uint8_t>(sum);
    }

    vs::LoggerImage image;
    const vs::ResultCode result = image.LoadImage(file.get(), length);
    if (result != vs::rc::kOk) {
        // A refused file leaves nothing behind that could be saved again.
        FUZZ_CHECK(!image.HasData());
        FUZZ_CHECK(image.UsedLength() == 0);
        return 0;
    }
    // The image is the file's bytes, as they were.
    FUZZ_CHECK(image.UsedLength() <= length);
    FUZZ_CHECK(std::memcmp(image.Data(), file.get(), image.UsedLength()) == 0);
    vs::fuzz::WalkImage(image);
    if (mode & kRelaunch)
        vs::fuzz::WalkRelaunch(image);

    // Saving writes the first UsedLength bytes; that file opens again, into the same image.
    const std::vector<std::uint8_t> saved(file.get(), file.get() + image.UsedLength());
    FUZZ_CHECK(image.LoadImage(saved.data(), saved.size()) == vs::rc::kOk);
    FUZZ_CHECK(image.UsedLength() == saved.size());
    return 0;
}
