#pragma once

// Work on many items that spends most of its time waiting on the system
// (file deletes) and whose items do not wait on one another: a few threads
// take the next item in turn.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Calls work(i) once for each i below nItems, on the calling thread and up
// to three more; returns once every call has returned.  Should no thread
// start, fewer do the same.
template <typename Work>
void ForEachAFewAtATime(size_t nItems, const Work& work)
{
    constexpr size_t kMostWorkers = 4;
    std::atomic<size_t> next(0);
    const auto take = [&] {
        for (size_t i = next++; i < nItems; i = next++)
            work(i);
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < std::min(kMostWorkers, nItems); ++i) {
        try {
            workers.emplace_back(take);
        } catch (const std::system_error&) {
            break;
        }
    }
    take();
    for (std::thread& worker : workers)
        worker.join();
}
