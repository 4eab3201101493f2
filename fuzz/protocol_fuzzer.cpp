// The logger is at the end of a cable: whatever it sends, the identification and a whole
// archive session must end with a result code, in bounded time, without reading or writing
// outside their buffers. The input is an options byte (retrieval_drive.h) and then the
// logger's answers (answer_script.h), on the simulated line's virtual clock.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "answer_script.h"
#include "fuzz_check.h"
#include "image_walk.h"
#include "retrieval_drive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

namespace {

// Waits cost nothing in virtual time, so a protocol that kept retrying on time-outs would not
// show as a slow input; the line's clock must stay within what the slowest honest logger
// needs: every answer just inside its time-out, five line tests and 64 KB at 1200 baud come
// to about half an hour per session.
constexpr std::uint64_t kSessionUs = 60ull * 60 * 1'000'000;
constexpr std::uint64_t kWholeRunSessions = 1 + 8 + 8;  // identification, eight, a retry each

// A retrieved archive is what gets listed, saved and opened again. (The image fuzzer covers
// the JSON export, which only reads what the walk has read.)
void CheckRetrieved(const vs::LoggerImage& image) {
    vs::fuzz::WalkImage(image, false);
    vs::LoggerImage reopened;
    const vs::ResultCode reopen = reopened.LoadImage(image.Data(), image.UsedLength());
    if (reopen != vs::rc::kOk)
        std::fprintf(stderr, "saved archive refused: %u\n", reopen);
    // Retrieval checks the level the logger gives in its identification, not the copy in the
    // header; a header that disagrees is saved as it came and refused when opened (25).
    FUZZ_CHECK(reopen == vs::rc::kOk || reopen == vs::rc::kLevelTooLow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    vs::fuzz::AnswerScript logger({data + 1, size - 1});
    vs::SimulatedLine line(&logger);
    if (options & vs::fuzz::kWholeRun) {
        vs::ArchiveSlots slots;
        vs::fuzz::DriveWholeRun(line, options, slots);
        FUZZ_CHECK(line.NowUs() <= kWholeRunSessions * kSessionUs);
        for (const vs::ArchiveSlot& slot : slots.slots) {
            if (slot.Readable())
                CheckRetrieved(*slot.image);
        }
        return 0;
    }
    const vs::fuzz::DriveResult result = vs::fuzz::DriveRetrieval(line, options);
    FUZZ_CHECK(line.NowUs() <= 2 * kSessionUs);
    if (result.image)
        CheckRetrieved(*result.image);
    return 0;
}
