// Whole reads and writes on a file descriptor: a signal that interrupts a call is no error,
// and a short read or write goes on until everything asked for is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vs {

// Reads until `limit` bytes or the end of the file; `bytes` holds what was read. False with
// errno set on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes all `length` bytes. False with `error` set (ENOSPC for a write that stores nothing,
// which is how a full medium can answer).
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length, int& error);

}  // namespace vs
