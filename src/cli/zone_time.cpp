#include "cli/zone_time.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "workflow/iso_time.h"

namespace vs::cli {

namespace {

// TZ set to a zone for the object's lifetime, and put back as it was afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const std::string& zone) : active_(!zone.empty()) {
        if (!active_)
            return;
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (!active_)
            return;
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool active_;
    std::optional<std::string> previous_;
};

}  // namespace

bool ZoneTime::Known() const {
    if (zone_.empty())
        return true;
    // A name inside the zone database; no absolute or climbing paths.
    if (zone_.front() == '/' || zone_.find("..") != std::string::npos)
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zone_, error);
}

std::string ZoneTime::Iso(std::time_t time) const {
    ZoneScope scope(zone_);
    return FormatIsoTime(time, 0);
}

std::string ZoneTime::Plain(std::time_t time) const {
    ZoneScope scope(zone_);
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace vs::cli
