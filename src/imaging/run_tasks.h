#pragma once
// Independent pieces of one job on threads of their own.
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

// Runs task(0) .. task(count - 1), on threads of their own where the system
// gives them; the first failure is rethrown once all have ended.
template <typename Task>
void runTasks(int count, const Task& task) {
    std::vector<std::exception_ptr> errors(count);
    const auto guarded = [&](int i) {
        try {
            task(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(count);
    try {
        for (int i = 1; i < count; ++i) workers.emplace_back(guarded, i);
    } catch (const std::system_error&) {
        // No more threads: the tasks left over run here.
    }
    for (int i = static_cast<int>(workers.size()) + 1; i < count; ++i) guarded(i);
    guarded(0);
    for (auto& w : workers) w.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace imaging
