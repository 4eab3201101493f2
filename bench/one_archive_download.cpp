// Identification and one archive over a serial device, as "Get Archives" reads its first
// archive, and nothing else: the downloading process on its own, so that the driver can put
// its processor time against its wall time. Prints the result code and the archive's size.
#include <cstdio>

#include "link/port_factory.h"
#include "workflow/archive_slots.h"
#include "workflow/retrieval_progress.h"
#include "workflow/retrieval_run.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: one_archive_download DEVICE\n");
        return 2;
    }
    const vs::PortFactory ports;
    const std::uint16_t port = ports.Directory().Register(argv[1]);
    vs::RetrievalRun run(ports);
    vs::ArchiveSlots slots;
    vs::NoProgress progress;
    const vs::ResultCode result = run.RetrieveArchives(port, 1, slots, progress);
    const vs::ArchiveSlot& slot = slots[0];
    std::printf("result %u used_length %u points %u\n", static_cast<unsigned>(result),
                slot.image ? slot.image->UsedLength() : 0u,
                slot.image ? slot.image->PointCount() : 0u);
    return result == vs::rc::kOk && slot.Readable() ? 0 : 1;
}
