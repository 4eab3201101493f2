// A fresh folder per test for library files, and records of archives built for the purpose.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library/archive_record.h"
#include "support/image_fixtures.h"

namespace vs::test {

class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("vs-library-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathIn(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// The record of deployment `deployment` of logger `serial` with `samples` samples, saved as
// `path` after a read described by `facts`.
inline ArchiveRecord SavedRecord(const std::string& path, const ReadFacts& facts,
                                 std::uint32_t serial = 41000123, std::uint16_t deployment = 7,
                                 std::size_t samples = 100) {
    ArchivePlan plan = UnwrappedPlan(16384, 0x07, samples);
    plan.serialNumber = serial;
    plan.deployment = deployment;
    const auto image = LoadBuilt(BuildArchive(plan));
    return RecordOfSavedCopy(*image, path, facts);
}

// Facts of a read of archive 2 while archive `current` was the logger's current one.
inline ReadFacts ReadOf(std::uint16_t current, CopyCheck check = CopyCheck::kEveryBlock,
                        std::int64_t readAt = 1700000000) {
    ReadFacts facts;
    facts.readAt = readAt;
    facts.archiveNumber = 2;
    facts.currentArchive = current;
    facts.check = check;
    return facts;
}

}  // namespace vs::test
