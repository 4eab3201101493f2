/*
 * Runs independent items on a few threads that draw their indexes from one shared atomic counter,
 * the calling thread included.
 */
#include "archive/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vs {

unsigned ThreadsFor(unsigned threads, std::size_t items) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Never more threads than items, and at least one: 3 items with 8 threads give 3, and 0 items
    // give 1.
    return static_cast<unsigned>(std::clamp<std::size_t>(items, 1, threads));
}

void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work) {
    const unsigned used = ThreadsFor(threads, count);
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    if (used <= 1) {
        worker();
        return;
    }
    // Declared after `next` and `worker`, so the jthreads join before what they refer to is
    // destroyed.
    std::vector<std::jthread> pool;
    pool.reserve(used - 1);
    for (unsigned t = 1; t < used; ++t)
        pool.emplace_back(worker);
    worker();
}

}  // namespace vs
