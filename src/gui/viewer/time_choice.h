// Which clock the viewer reads an archive by, as `--tz` and `--utc` choose it on the command
// line: the zone the logger was launched in (this computer's, or one named), which fixes the
// instants of its samples and the local time they are shown in, and whether they are shown
// in UTC instead. One choice for the whole process: the C library's local time is the
// process's, so the choice is applied while no other thread converts times.
#pragma once

#include <QString>

#include "archive/iso_time.h"

namespace vs::gui {

struct TimeChoice {
    QString zone;  // empty: this computer's zone
    bool utc = false;

    TimeBase Base() const { return utc ? TimeBase::kUtc : TimeBase::kLocal; }
    bool operator==(const TimeChoice&) const = default;
};

// The choice in force; this computer's zone in local time until one is applied.
const TimeChoice& CurrentTimeChoice();
// Makes `choice` the process's (its zone must be known: IsKnownTimeZone). Archives read
// afterwards take their instants from it; open viewers read theirs again (Reread).
void ApplyTimeChoice(const TimeChoice& choice);

// The name of the zone times are shown in: "UTC", the zone chosen, or this computer's zone
// (CurrentTimeZoneName: "Europe/Berlin", or the TZ rule).
QString ShownZoneName(const TimeChoice& choice);

}  // namespace vs::gui
