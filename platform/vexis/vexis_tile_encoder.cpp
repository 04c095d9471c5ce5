#include "vexis_tile_encoder.h"

#include <utility>

#include "vexis_helper_threads.h"
#include "vexis_tile_codec.h"

namespace vexis {

namespace {

// Tiles that the helpers may encode ahead of the one the caller stores: a
// few MiB of encoded forms at the most, whatever the flush holds.
constexpr std::size_t most_ahead = 32;
constexpr std::size_t tiles_per_wake = 8;

} // namespace

tile_encoder::tile_encoder(std::vector<tile> tiles, unsigned helpers) {
    jobs_.reserve(tiles.size());
    for (const tile& source : tiles) {
        jobs_.emplace_back(source);
    }
    // Room for every buffer at once, so that handing one back never fails.
    spares_.reserve(jobs_.size());
    start_helpers(helpers_, helpers, [this] { help(); });
}

tile_encoder::~tile_encoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

tile_encoder::encoded tile_encoder::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ > 0) {
        spares_.push_back(std::move(jobs_[taken_ - 1].stored));
    }
    const std::size_t at = taken_++;
    // A helper that waits for room to encode ahead is woken once there is
    // room for a few tiles, since waking a thread costs about as much as
    // encoding a tile.
    const bool wake = sleeping_ > 0 && room_ahead();
    while (!jobs_[at].done) {
        if (begun_ < jobs_.size()) {
            // Rather than wait for a helper, which on a busy machine may
            // not run for a while, encode a tile not begun, its own or one
            // further on.
            encode_next(lock);
        } else {
            caller_waits_ = true;
            done_.wait(lock);
            caller_waits_ = false;
        }
    }
    lock.unlock();
    if (wake) {
        work_.notify_one();
    }
    const job& taken = jobs_[at];
    if (taken.failure) {
        std::rethrow_exception(taken.failure);
    }
    return {taken.blank, taken.stored.data(), taken.size};
}

bool tile_encoder::room_ahead() const {
    return begun_ + tiles_per_wake <= taken_ + most_ahead;
}

void tile_encoder::help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (begun_ < jobs_.size() && begun_ >= taken_ + most_ahead) {
            ++sleeping_;
            work_.wait(lock, [this] { return stopping_ || room_ahead(); });
            --sleeping_;
        }
        if (stopping_ || begun_ == jobs_.size()) {
            return;
        }
        encode_next(lock);
    }
}

void tile_encoder::encode_next(std::unique_lock<std::mutex>& lock) {
    job& next = jobs_[begun_++];
    tile_bytes stored;
    if (!spares_.empty()) {
        stored = std::move(spares_.back());
        spares_.pop_back();
    }
    lock.unlock();
    const tile& source = next.source;
    bool blank = false;
    std::size_t size = 0;
    std::exception_ptr failure;
    try {
        blank = all_blank(source.bytes, source.count, source.blank);
        if (!blank) {
            size = encode_tile(source.bytes, source.count, source.shape, stored);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    next.blank = blank;
    next.size = size;
    next.stored = std::move(stored);
    next.failure = failure;
    next.done = true;
    if (caller_waits_) {
        done_.notify_all();
    }
}

} // namespace vexis
