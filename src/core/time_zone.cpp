#include "core/time_zone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace vs {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) {
        hadValue_ = true;
        previous_ = old;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) {
        ::setenv("TZ", previous_.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

bool IsKnownTimeZone(std::string_view name) {
    // A relative path inside the database: no way out of it, no hidden or empty parts.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part.front() == '.')
            return false;
        start = end + 1;
    }
    const char* folder = std::getenv("TZDIR");
    const std::string path =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        std::string(name);
    // Every compiled zone file starts with this magic.
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, 4) == "TZif";
}

}  // namespace vs
