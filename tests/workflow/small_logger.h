// The workflow tests' logger: the emulator's 8 KB logger with further emulator options, and a
// scratch folder with an output folder in it for the downloads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator/emulator_options.h"
#include "support/scratch_folder.h"

namespace vs::test {

inline EmulatorConfig SmallLogger(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--memory", "8"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string error;
    const std::optional<EmulatorConfig> config = ConfigFromArguments(all, &error);
    EXPECT_TRUE(config.has_value()) << error;
    return config.value_or(EmulatorConfig{});
}

// The scratch folder holds "out", the folder downloaded into, and the library beside it.
class DownloadFolder : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directories(Out());
    }
    // Empties the folder between the cases of one test.
    void Renew() {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(Out());
    }
    std::string Out() const { return Path("out"); }
    std::string Library() const { return Path("library.sqlite"); }
};

}  // namespace vs::test
