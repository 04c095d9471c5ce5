// Starting the helper threads of a tile decoder or encoder.
#ifndef VEXIS_HELPER_THREADS_H
#define VEXIS_HELPER_THREADS_H

#include <system_error>
#include <thread>
#include <vector>

namespace vexis {

// Starts up to `count` threads that run `body`; where the system gives
// fewer, the threads started so far are enough.
template <class Body>
void start_helpers(std::vector<std::thread>& helpers, unsigned count, const Body& body) {
    try {
        for (unsigned i = 0; i < count; ++i) {
            helpers.emplace_back(body);
        }
    } catch (const std::system_error&) {
    }
}

} // namespace vexis

#endif
