/*
 * Turns a result code into words by searching two constant tables from front to back. The narrower
 * table, keyed by code and source together, is tried first; the general one, keyed by code alone,
 * answers for the rest. A code in neither table gets "unknown error", so the lookup cannot fail.
 * The texts are string literals, so the returned views stay valid for the whole run.
 */
#include "core/result_code.h"

#include <array>
#include <utility>

namespace vs {

namespace {
// The size is written out: an entry added here needs the count raised too, or the initialiser no
// longer compiles.
constexpr std::array<std::pair<ResultCode, std::string_view>, 25> kMeanings{{
    {rc::kOk, "success"},
    {rc::kValueNotEchoed, "a value byte did not come back unchanged"},
    {rc::kPortFailed, "the port cannot be opened, or its speed cannot be set"},
    {rc::kNoIdentification,
     "the identification answer is incomplete, or nothing answers the wake-up"},
    {rc::kNoMemory, "no memory for an image or its data area"},
    {rc::kTimeout, "an expected byte did not arrive within the time-out"},
    {rc::kHeaderChecksum, "the header checksum does not match"},
    {rc::kEchoedNotAcked, "the logger sent a byte back unchanged instead of acknowledging it"},
    {rc::kMalformed, "a malformed answer"},
    {rc::kWrongDevice, "the logger is not of device type 8, or a speed is not offered"},
    {rc::kHeaderDeviceMismatch, "the header's device type differs from the identified one"},
    {rc::kSecondEndMarker, "a second end-of-data marker"},
    {rc::kNotQuiet,
     "the line does not fall quiet in time, the wake-up fails, or too many bytes are waiting"},
    {rc::kBlockChecksum, "a block checksum mismatch"},
    {rc::kUnknownCommand, "a command byte outside the command table"},
    {rc::kLevelTooLow, "the level byte is 3 or less"},
    {rc::kTimesNotIncreasing, "sample times do not strictly increase"},
    {rc::kLayoutRefused, "the channel layout block or the catalogue is refused"},
    {rc::kLayoutVersion, "the layout block version, or the required version, is above 2"},
    {rc::kImageTruncated, "the image is shorter than its layout requires"},
    {rc::kStopped, "the run was stopped before it was over"},
    {rc::kArchiveNotSaved, "an archive that was read could not be saved"},
    {rc::kLibraryFailed, "the archive library could not be opened or updated"},
    {rc::kDuplicateDeployment,
     "the logger sent a deployment it had already sent for another archive"},
    {0xFFFFFFFFu, "unknown error"},
}};

// The words where the source narrows a code down.
struct SourceMeaning {
    ResultCode code;
    CodeSource source;
    std::string_view text;
};
// An entry here needs an entry for the same code in kMeanings as well, which serves the other
// sources.
constexpr std::array<SourceMeaning, 1> kSourceMeanings{{
    // A file's header names the device type; the speed negotiation is the line's alone.
    {rc::kWrongDevice, CodeSource::kFile, "the archive is not from a logger of device type 8"},
}};
}  // namespace

// Code 10 with kFile gives the device type 8 archive text; with kLogger or kAny it falls through
// to the general wording. No entry is keyed by kAny.
std::string_view ResultCodeMeaning(ResultCode code, CodeSource source) {
    for (const SourceMeaning& meaning : kSourceMeanings) {
        if (meaning.code == code && meaning.source == source)
            return meaning.text;
    }
    for (const auto& [c, text] : kMeanings) {
        if (c == code)
            return text;
    }
    // Reached by numbers without an entry, such as 2 or 31.
    return "unknown error";
}

}  // namespace vs
