// A folder of its own for each test that writes files, and a full disk on demand.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace vs::test {

// An empty folder of its own for each test, removed afterwards; whole files in it are read and
// written with the shared file helpers.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.Path();
        ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    }

    std::string Path(const std::string& name) const { return dir_ / name; }
    static std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
        return test::ReadBytes(path.string());
    }
    static std::string ReadText(const std::filesystem::path& path) {
        return test::ReadText(path.string());
    }
    static void WriteBytes(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& bytes) {
        test::WriteBytes(path.string(), bytes);
    }
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        test::WriteText(path.string(), text);
    }
    // The names in `folder` (default: the scratch folder itself).
    std::set<std::string> Names(const std::filesystem::path& folder = {}) const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? folder_ : folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::filesystem::path folder_;

private:
    TempDir dir_;
};

// Lowers this process's file-size limit (which children inherit) and ignores SIGXFSZ, so
// that a write past the limit fails with EFBIG as on a full disk; both are put back after.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace vs::test
