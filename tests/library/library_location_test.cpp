/*
 * Checks how the library's default path is built from a data folder and a home folder. Both are
 * passed in as arguments, so the cases need not touch the process environment.
 */
#include "library/library_location.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(LibraryLocationTest, UsesTheDataFolderOrItsUsualPlace) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* path;
    };
    // A usable data folder wins over the home folder. The home folder "/home/ana/" must not lead
    // to a double slash in the result.
    const Case cases[] = {
        {"/data", "/home/ana", "/data/vaultscan/library.sqlite"},
        {nullptr, "/home/ana", "/home/ana/.local/share/vaultscan/library.sqlite"},
        {"", "/home/ana/", "/home/ana/.local/share/vaultscan/library.sqlite"},
        // A relative data folder is not one (it would move with the working folder).
        {"data", "/home/ana", "/home/ana/.local/share/vaultscan/library.sqlite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultLibraryPathFor(c.dataHome, c.home), c.path)
            << (c.dataHome ? c.dataHome : "(unset)");
    }
}

TEST(LibraryLocationTest, WithoutHomeTakesTheAccountsHomeFolder) {
    const std::string path = DefaultLibraryPathFor(nullptr, nullptr);
    // An empty path means that no place was found, which is a matter of the machine, so the test
    // is skipped.
    if (path.empty())
        GTEST_SKIP() << "this account has no home folder";
    EXPECT_EQ(path.front(), '/');
    // The home folder differs between accounts, so only the fixed end is compared.
    EXPECT_TRUE(path.ends_with("/.local/share/vaultscan/library.sqlite")) << path;
}

}  // namespace
}  // namespace vs
