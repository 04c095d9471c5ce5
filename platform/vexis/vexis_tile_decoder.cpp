/*
 * Decodes a read's tiles on the calling thread and a few helpers, which share one queue under one
 * mutex. The caller passes stored tiles to decode, may take used buffers back through spare, and
 * must call finish before reading the results, since decode can return while tiles still wait.
 * With no helpers each tile is decoded before decode returns.
 */
#include "vexis_tile_decoder.h"

#include <algorithm>
#include <utility>

#include "vexis_helper_threads.h"
#include "vexis_tile_codec.h"

namespace vexis {

namespace {

// Stored bytes that may wait for a helper: a few dozen tiles of the usual
// size, so that a read's memory stays small whatever its size.
constexpr std::size_t most_waiting_bytes = 2 << 20;
constexpr unsigned most_helpers = 3;
// A sleeping helper is woken once this many tiles wait, since waking a
// thread costs about as much as decoding a tile.
constexpr std::size_t tiles_per_wake = 8;

} // namespace

// One processor is left to the calling thread: 2 give one helper, 4 or more give three. An unknown
// count is reported as 0 and gives none.
unsigned tile_decoder::helpers_available() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 ? 0 : std::min(most_helpers, processors - 1);
}

tile_decoder::tile_decoder(unsigned helpers) {
    start_helpers(helpers_, helpers, [this] { help(); });
}

tile_decoder::~tile_decoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.clear();
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

std::vector<char> tile_decoder::spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) {
        return {};
    }
    std::vector<char> buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
}

void tile_decoder::decode(std::vector<char> stored, char* into, std::size_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    // When the queue is full the caller decodes waiting tiles itself instead of blocking. An empty
    // queue takes a tile of any size, so an oversized one can't stall the loop.
    while (!waiting_.empty() &&
           (helpers_.empty() || waiting_bytes_ + stored.size() > most_waiting_bytes)) {
        decode_next(lock);
    }
    waiting_bytes_ += stored.size();
    waiting_.push_back({std::move(stored), into, bytes});
    if (helpers_.empty()) {
        decode_next(lock);
        return;
    }
    const bool wake = sleeping_ > 0 && waiting_.size() >= tiles_per_wake;
    lock.unlock();
    if (wake) {
        work_.notify_one();
    }
}

// The caller also works off the tiles for which no helper was woken, then waits for those still
// being decoded.
bool tile_decoder::finish(std::size_t& failed_bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!waiting_.empty()) {
        decode_next(lock);
    }
    idle_.wait(lock, [this] { return decoding_ == 0; });
    failed_bytes = failed_bytes_;
    return !failed_;
}

void tile_decoder::help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            ++sleeping_;
            work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            --sleeping_;
        }
        if (stopping_) {
            return;
        }
        decode_next(lock);
    }
}

void tile_decoder::decode_next(std::unique_lock<std::mutex>& lock) {
    job next = std::move(waiting_.front());
    waiting_.pop_front();
    waiting_bytes_ -= next.stored.size();
    // Counted under the same lock as the removal, so finish can't see an empty queue and no
    // decoding while a tile is in hand. The lock is released only for the decoding itself.
    ++decoding_;
    lock.unlock();
    const bool decoded = decode_tile(next.stored.data(), next.stored.size(), next.into, next.bytes);
    lock.lock();
    --decoding_;
    if (!decoded && !failed_) {
        failed_ = true;
        failed_bytes_ = next.bytes;
    }
    spares_.push_back(std::move(next.stored));
    if (decoding_ == 0) {
        idle_.notify_all();
    }
}

} // namespace vexis
