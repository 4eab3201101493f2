// What every reader says about an archive whose end marker is not where the logger puts it.
#include "archive/archive_notes.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive/archive_summary.h"
#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Each case builds an archive, may damage its bytes, loads it and compares both the notes and the
// wrap text. Channel mask 0x07 gives three-byte samples, so a marker is on the grid when a
// multiple of 3 bytes lies before it.
TEST(ArchiveNotes, SayWhatIsOddAboutTheEndMarker) {
    // The unwrapped case plants a 0 at data offset 58: 19 whole samples take 57 bytes, which
    // leaves the 1 byte its note speaks of.
    const std::uint32_t header = HeaderSizeFor(8192);
    // Moving the marker by one byte, less than a sample, takes it off the sample boundary.
    const auto offGrid = [] {
        ArchivePlan plan = test::WrappedPlan(8192, 0x07, 2, 10);
        plan.wrapMarker += 1;
        return plan;
    };
    const struct {
        const char* name;
        ArchivePlan plan;
        // Runs on the built memory before it is loaded; the ring without a marker gets its marker
        // byte overwritten with 0x11 here.
        std::function<void(BuiltArchive&)> changeBytes;
        std::vector<std::string> notes;
        const char* wrapped;
    } cases[] = {
        {"ring as the logger writes it",
         test::WrappedPlan(8192, 0x07, 2, 10),
         nullptr,
         {},
         "yes, the memory was filled 2 times; 2658 earlier samples were overwritten"},
        {"unwrapped as the logger writes it",
         test::UnwrappedPlan(8192, 0x07, 20),
         nullptr,
         {},
         "no"},
        {"ring without a marker",
         test::WrappedPlan(8192, 0x07, 2, 10),
         [](BuiltArchive& a) { a.memory[a.endMarker] = 0x11; },
         {"the memory has wrapped but holds no end-of-data marker: where its oldest sample "
          "lies is unknown, so no sample is read, only the header"},
         "yes, the memory was filled 2 times; where the logger stopped is not marked"},
        {"ring with its marker off the grid",
         offGrid(),
         nullptr,
         {"the end-of-data marker is not on a sample boundary: the samples are counted from "
          "it, so their values and times may be shifted"},
         "yes, the memory was filled 2 times; 2658 earlier samples were overwritten"},
        {"unwrapped with its marker off the grid",
         test::UnwrappedPlan(8192, 0x07, 20),
         [=](BuiltArchive& a) { a.memory[header + 58] = 0; },
         {"the end-of-data marker is not on a sample boundary: 1 byte before it makes no whole "
          "sample and is left out"},
         "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltArchive archive = BuildArchive(c.plan);
        // Cases with nullptr keep the archive as built; calling an empty std::function would
        // throw.
        if (c.changeBytes)
            c.changeBytes(archive);
        const auto image = test::LoadBytes(archive.memory);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ArchiveNotes(*image), c.notes);
        EXPECT_EQ(WrapText(*image), c.wrapped);
    }
}

}  // namespace
}  // namespace vs
