#include "items/flumo_change_tracking.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> revisions{0};

} // namespace

std::uint64_t flumo_revision::next() {
    return revisions.fetch_add(1, std::memory_order_relaxed) + 1;
}
