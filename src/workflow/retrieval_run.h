// One "Get Archives" run: identify the logger, then read its eight archives one after the
// other, each in a session of its own, into the archive slots, with progress.
#pragma once

#include <cstdint>

#include "core/result_code.h"
#include "link/port_link.h"
#include "workflow/archive_slots.h"
#include "workflow/retrieval_progress.h"

namespace vs {

class RetrievalRun {
public:
    explicit RetrievalRun(PortFactory ports = DefaultPortFactory());

    // The run of the main window's command: returns the code of the last archive's last step
    // (0 when it was stored), or the code at which the run stopped. `port` is the port number
    // (port index + 1; 0 names no port).
    ResultCode RetrieveArchives(std::uint16_t port, std::uint16_t count, ArchiveSlots& slots,
                                RetrievalProgress& progress);

    // Reads the archive of row `row` again, in a session of its own, and stores it in that
    // slot; the other slots are left alone. Needs the current archive of an earlier run.
    ResultCode RetryArchive(std::uint16_t port, std::size_t row, ArchiveSlots& slots,
                            RetrievalProgress& progress);

private:
    PortFactory ports_;
};

}  // namespace vs
