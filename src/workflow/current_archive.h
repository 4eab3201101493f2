// The conversation that live readings, stopping and relaunching begin with: connect as the
// retrieval does, ask for the logger's current archive and receive its header, which tells
// the channel layout and the launch parameters of the deployment the logger is running.
#pragma once

#include <cstdint>

#include "core/result_code.h"
#include "protocol/archive_session.h"

namespace vs {

// Connects `session` on `port`, selects the logger's current archive and receives its
// header; `archive` is its number (0 to 7). A session that fails to connect is closed, and
// one that fails after connecting is ended (quiet line, H (0x48)), so the logger is at 1200 baud
// again when the code is returned.
ResultCode OpenCurrentArchive(ArchiveSession& session, std::uint16_t port, std::uint16_t& archive);

}  // namespace vs
