// What every text form of a table (CSV, JSON) and the spreadsheet share: the times, and how
// many cores to write on.
#pragma once

#include <string>

#include "archive/iso_time.h"

namespace vs {

struct TableTextOptions {
    TimeBase times = TimeBase::kLocal;
    // The zone the local times are in, as the output names it ("Europe/Berlin"); "UTC" goes
    // with TimeBase::kUtc.
    std::string zone;
    unsigned threads = 1;  // 0: one per core
};

}  // namespace vs
