// Work spread over the processor's cores: the export of many files, or of one long table in
// stretches. Each item is independent of the others; the images' read accessors may be used
// from several threads at once.
#pragma once

#include <cstddef>
#include <functional>

namespace vs {

// The number of threads to use for `threads` (0: one per core) and `items` items.
unsigned ThreadsFor(unsigned threads, std::size_t items);

// Calls work(i) once for every i below `count`, on up to `threads` threads (0: one per core),
// and returns when all calls have returned. A thread takes the next item as it finishes one.
void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

}  // namespace vs
