// Times of the PC's clock as `live` shows them: in the machine's zone, or in the zone named
// by --tz (an IANA name such as Europe/Berlin).
#pragma once

#include <ctime>
#include <string>

namespace vs::cli {

class ZoneTime {
public:
    // An empty zone is the machine's own.
    explicit ZoneTime(std::string zone = {}) : zone_(std::move(zone)) {}

    // False for a zone the system's time zone data does not know.
    bool Known() const;
    // "2026-12-18T19:02:33+01:00".
    std::string Iso(std::time_t time) const;
    // "2026-12-18 19:02:33".
    std::string Plain(std::time_t time) const;

private:
    std::string zone_;
};

}  // namespace vs::cli
