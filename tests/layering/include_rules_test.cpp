// The layering as a checked rule: every #include of src/, tests/, bench/ and fuzz/ against
// the rules cmake/layers.cmake writes for this build. A folder includes the headers of the
// layers its line names (a test folder those its executable links) and no others, Qt only
// where its layers link Qt, and the layers name one another without a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace vs::test {
namespace {

namespace fs = std::filesystem;

// What the sources of one folder (and of the folders under it without a room of their own)
// may include.
struct Room {
    std::string folder;
    bool qt = false;
    std::set<std::string> may;  // layer folders, and "support" for the test support
};

struct IncludeRules {
    std::map<std::string, std::vector<std::string>> layers;  // a layer and the layers it names
    std::vector<Room> rooms;
    std::vector<std::string> unbuilt;  // folders whose sources this build leaves out
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

IncludeRules ParseRules(const std::string& text) {
    IncludeRules rules;
    for (const std::string& line : Lines(text)) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 2 && words[0] == "layer") {
            rules.layers[words[1]].assign(words.begin() + 2, words.end());
        } else if (words.size() >= 3 && words[0] == "room") {
            rules.rooms.push_back({words[1], words[2] == "qt", {words.begin() + 3, words.end()}});
        } else if (words.size() == 2 && words[0] == "unbuilt") {
            rules.unbuilt.push_back(words[1]);
        }
    }
    return rules;
}

bool Within(const std::string& folder, const std::string& room) {
    return folder == room || folder.rfind(room + "/", 0) == 0;
}

// The room of the deepest folder that holds `folder`; nothing when none does.
const Room* RoomOf(const IncludeRules& rules, const std::string& folder) {
    const Room* found = nullptr;
    for (const Room& room : rules.rooms) {
        if (Within(folder, room.folder) &&
            (found == nullptr || room.folder.size() > found->folder.size()))
            found = &room;
    }
    return found;
}

std::string List(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// One text per include that breaks the rules, "FILE:LINE: what is wrong".
std::vector<std::string> CheckFile(const IncludeRules& rules, const Room& room,
                                   const std::string& path, const std::string& text) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex qt(R"(^\s*#\s*include\s*<(Q[A-Z][A-Za-z]*|Qt[A-Za-z]*/[^>]*)>)");
    std::vector<std::string> broken;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string where = path + ":" + std::to_string(n + 1) + ": ";
        std::smatch match;
        if (std::regex_search(lines[n], match, qt) && !room.qt) {
            broken.push_back(where + "includes <" + match[1].str() + ">, but " + room.folder +
                             " is below Qt");
            continue;
        }
        if (!std::regex_search(lines[n], match, quoted))
            continue;
        const std::string header = match[1].str();
        const std::size_t slash = header.rfind('/');
        if (slash == std::string::npos)
            continue;  // a header of the file's own folder
        const std::string folder = header.substr(0, slash);
        if (rules.layers.count(folder) == 0 && folder != "support") {
            broken.push_back(where + "includes \"" + header + "\", which is in no layer");
        } else if (room.may.count(folder) == 0) {
            broken.push_back(where + "includes \"" + header + "\", but " + room.folder +
                             " may include only " + List(room.may));
        }
    }
    return broken;
}

// Every source under the tree's src/, tests/, bench/ and fuzz/ checked against `rules`.
std::vector<std::string> CheckTree(const IncludeRules& rules, const fs::path& root) {
    std::vector<std::string> broken;
    for (const char* top : {"src", "tests", "bench", "fuzz"}) {
        if (!fs::is_directory(root / top))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (extension != ".cpp" && extension != ".h" && extension != ".hpp"))
                continue;
            const std::string path = entry.path().lexically_relative(root).generic_string();
            const std::string folder = fs::path(path).parent_path().generic_string();
            if (std::any_of(rules.unbuilt.begin(), rules.unbuilt.end(),
                            [&](const std::string& room) { return Within(folder, room); }))
                continue;
            const Room* room = RoomOf(rules, folder);
            if (room == nullptr) {
                broken.push_back(path + ": " + folder + " has no rule in cmake/layers.cmake");
                continue;
            }
            const std::vector<std::string> found =
                CheckFile(rules, *room, path, ReadText(entry.path().string()));
            broken.insert(broken.end(), found.begin(), found.end());
        }
    }
    std::sort(broken.begin(), broken.end());
    return broken;
}

// The layers on a circle of the table, "a -> b -> a", one text per circle found.
std::vector<std::string> Circles(const IncludeRules& rules) {
    std::vector<std::string> circles;
    std::map<std::string, int> state;  // 1 on the current path, 2 done
    std::vector<std::string> path;
    const auto visit = [&](const auto& self, const std::string& layer) -> void {
        state[layer] = 1;
        path.push_back(layer);
        const auto below = rules.layers.find(layer);
        for (const std::string& next :
             below != rules.layers.end() ? below->second : std::vector<std::string>{}) {
            if (state[next] == 1) {
                std::string circle;
                for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
                    circle += *at + " -> ";
                circles.push_back(circle + next);
            } else if (state[next] == 0) {
                self(self, next);
            }
        }
        path.pop_back();
        state[layer] = 2;
    };
    for (const auto& [layer, below] : rules.layers) {
        if (state[layer] == 0)
            visit(visit, layer);
    }
    return circles;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += "\n  " + text;
    return joined;
}

TEST(Layering, EveryIncludeOfTheTreeFollowsTheTable) {
    const std::string text = ReadText(VAULTSCAN_INCLUDE_RULES);
    ASSERT_FALSE(text.empty()) << VAULTSCAN_INCLUDE_RULES << " was not written";
    const IncludeRules rules = ParseRules(text);
    ASSERT_GT(rules.layers.size(), 1u);
    // Each layer's own room, the programs, bench and fuzz, and the test folders.
    for (const char* folder : {"src/core", "src/gui", "bench", "fuzz", "tests/core"}) {
        EXPECT_TRUE(std::any_of(rules.rooms.begin(), rules.rooms.end(), [&](const Room& room) {
            return room.folder == folder;
        })) << folder;
    }

    const std::vector<std::string> circles = Circles(rules);
    EXPECT_TRUE(circles.empty()) << "cmake/layers.cmake goes round in circles:" << Joined(circles);
    const std::vector<std::string> broken = CheckTree(rules, VAULTSCAN_SOURCE_DIR);
    EXPECT_TRUE(broken.empty()) << "includes against cmake/layers.cmake:" << Joined(broken);
}

// A tree of two layers, low and high, a program above them and a test folder, with one
// include of each kind of fault beside ones that are fine.
TEST(Layering, FindsEveryKindOfWrongInclude) {
    const IncludeRules rules = ParseRules(
        "layer low\n"
        "layer high low\n"
        "room src/low no-qt low\n"
        "room src/high qt high low\n"
        "room src/program qt high low\n"
        "room tests/low no-qt low support\n"
        "unbuilt tests/gui\n");
    const TempDir tree;
    const std::map<std::string, std::string> files = {
        {"src/low/a.h", "#include <vector>\n#include \"low/b.h\"\n#include \"high/c.h\"\n"},
        {"src/low/b.cpp", "// #include \"high/c.h\" in a comment\n  #  include <QString>\n"},
        {"src/high/c.cpp", "#include <QWidget>\n#include \"low/a.h\"\n#include \"c.h\"\n"},
        {"src/high/d.cpp", "#include \"support/emulator_process.h\"\n#include \"mid/e.h\"\n"},
        {"src/program/tools/main.cpp", "#include \"high/c.h\"\n#include <QtCharts/QChart>\n"},
        {"src/unruled/f.cpp", "#include \"low/a.h\"\n"},
        {"tests/low/a_test.cpp", "#include \"support/temp_dir.h\"\n#include \"high/c.h\"\n"},
        {"tests/gui/g_test.cpp", "#include \"high/c.h\"\n"},
        {"tests/low/notes.txt", "#include \"high/c.h\"\n"},
    };
    for (const auto& [path, text] : files) {
        fs::create_directories(fs::path(tree / path).parent_path());
        std::ofstream(tree / path) << text;
    }

    const std::vector<std::string> expected = {
        "src/high/d.cpp:1: includes \"support/emulator_process.h\", but src/high may include "
        "only high low",
        "src/high/d.cpp:2: includes \"mid/e.h\", which is in no layer",
        "src/low/a.h:3: includes \"high/c.h\", but src/low may include only low",
        "src/low/b.cpp:2: includes <QString>, but src/low is below Qt",
        "src/unruled/f.cpp: src/unruled has no rule in cmake/layers.cmake",
        "tests/low/a_test.cpp:2: includes \"high/c.h\", but tests/low may include only low "
        "support",
    };
    EXPECT_EQ(CheckTree(rules, tree.Path()), expected);
}

TEST(Layering, FindsACircleOfLayers) {
    const struct {
        const char* table;
        std::vector<std::string> circles;
    } cases[] = {
        {"layer a\nlayer b a\nlayer c a b\n", {}},
        {"layer a c\nlayer b a\nlayer c b\n", {"a -> c -> b -> a"}},
        {"layer a a\n", {"a -> a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Circles(ParseRules(c.table)), c.circles) << c.table;
}

}  // namespace
}  // namespace vs::test
