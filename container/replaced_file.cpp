#include "container/replaced_file.h"

#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The one thread that closes the descriptors of replaced files, started at
// its first descriptor and joined when the library's statics go.
class background_closer {
  public:
    background_closer() = default;
    background_closer(const background_closer&) = delete;
    background_closer& operator=(const background_closer&) = delete;
    ~background_closer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_one();
        if (worker.joinable()) {
            worker.join();
        }
    }

    void close_later(int descriptor) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!worker.joinable() && !stopping) {
                try {
                    worker = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    // No thread to be had: the caller closes it.
                }
            }
            if (worker.joinable() && !stopping) {
                waiting.push_back(descriptor);
                descriptor = -1;
            }
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        } else {
            work.notify_one();
        }
    }

    void wait_until_idle() {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return waiting.empty() && !closing; });
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (waiting.empty()) {
                return;
            }
            const int descriptor = waiting.front();
            waiting.pop_front();
            closing = true;
            lock.unlock();
            ::close(descriptor);
            lock.lock();
            closing = false;
            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable idle;
    std::deque<int> waiting;
    bool closing = false;
    bool stopping = false;
    std::thread worker;
};

background_closer& closer() {
    static background_closer instance;
    return instance;
}

} // namespace

replaced_file_pin::replaced_file_pin(const std::string& path) {
    // Opened without blocking, and kept only when it is a regular file.
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
    }
}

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
        closer().close_later(held);
    } else {
        ::close(held);
    }
}

void wait_for_background_closes() {
    closer().wait_until_idle();
}
