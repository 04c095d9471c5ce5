#include "container/replaced_file.h"

#include "container/regular_file.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The closes left to the background that have not ended yet.
std::atomic<int> closes_in_flight{0};

// Each close has a thread of its own, let go at once: nothing is shared
// between them, nothing waits for them at exit, and a process forked
// meanwhile inherits none of them.
void close_in_background(int descriptor) {
    // A forked child has none of the parent's threads, so none of its closes.
    static const bool counted_per_process =
        pthread_atfork(nullptr, nullptr, [] { closes_in_flight.store(0); }) == 0;
    (void)counted_per_process;
    closes_in_flight.fetch_add(1);
    try {
        std::thread([descriptor] {
            ::close(descriptor);
            closes_in_flight.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: closed here.
        ::close(descriptor);
        closes_in_flight.fetch_sub(1);
    }
}

} // namespace

replaced_file_pin::replaced_file_pin(const std::string& path)
    : descriptor(regular_file_reader(path).release_descriptor()) {}

replaced_file_pin::~replaced_file_pin() {
    release();
}

replaced_file_pin::replaced_file_pin(replaced_file_pin&& other) noexcept
    : descriptor(other.descriptor) {
    other.descriptor = -1;
}

replaced_file_pin& replaced_file_pin::operator=(replaced_file_pin&& other) noexcept {
    if (this != &other) {
        release();
        descriptor = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

bool replaced_file_pin::replaced() const {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_nlink == 0;
}

void replaced_file_pin::release_unless_replaced() {
    if (descriptor >= 0 && !replaced()) {
        ::close(descriptor);
        descriptor = -1;
    }
}

void replaced_file_pin::release() {
    if (descriptor < 0) {
        return;
    }
    const bool was_replaced = replaced();
    const int held = descriptor;
    descriptor = -1;
    if (was_replaced) {
        close_in_background(held);
    } else {
        ::close(held);
    }
}

void wait_for_background_closes() {
    while (closes_in_flight.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
