// Progress of a session's transfer. Nothing here touches the line.
#include "protocol/logger_session.h"

namespace vs {

double LoggerSession::PercentDone() const {
    if (total == 0)
        return 100.0;
    return static_cast<double>(total - remaining) * 100.0 / static_cast<double>(total);
}

}  // namespace vs
