// What `vaultscan get` shows once the run is over: the archive list as a table, with the
// summary line above it and the file of each row, or (--json) one object for programs.
#pragma once

#include <string>
#include <vector>

#include "core/result_code.h"
#include "workflow/archive_slots.h"

namespace vs::cli {

enum class RowStatus { kSaved, kUnchanged, kFailed, kNotRead, kNotSaved };

struct RowOutcome {
    RowStatus status = RowStatus::kNotRead;
    std::string path;   // saved or unchanged file
    std::string error;  // why a read archive was not saved
};

// A slot the run never came to: no archive and no failure recorded.
inline bool IsUnread(const ArchiveSlot& slot) {
    return slot.NotRead();
}

// `status` of a row in the JSON object: saved, unchanged, failed, not-read, not-saved.
const char* StatusName(RowStatus status);

void PrintArchiveTable(const ArchiveSlots& slots, const std::vector<RowOutcome>& outcomes);

// `result` is the run's code, `device` the port's device, `error` why the run stopped.
void PrintRunJson(ResultCode result, const std::string& device, const ArchiveSlots& slots,
                  const std::vector<RowOutcome>& outcomes, const std::string& error);

}  // namespace vs::cli
