// Code meanings: where the caller knows a code came from a file, the words name the file's
// cause alone; every other code reads the same wherever it arose.
#include <gtest/gtest.h>

#include "core/result_code.h"

namespace vs {
namespace {

TEST(ResultCodeTest, AFileNamesOnlyTheFilesCause) {
    EXPECT_EQ(ResultCodeMeaning(rc::kWrongDevice, CodeSource::kFile),
              "the archive is not from a logger of device type 8");
    EXPECT_EQ(ResultCodeMeaning(rc::kWrongDevice),
              ResultCodeMeaning(rc::kWrongDevice, CodeSource::kLogger));
    EXPECT_EQ(ResultCodeMeaning(rc::kHeaderChecksum, CodeSource::kFile),
              ResultCodeMeaning(rc::kHeaderChecksum));
}

}  // namespace
}  // namespace vs
