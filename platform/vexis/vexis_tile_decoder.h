// Decoding the tiles of a large read on helper threads while the calling
// thread reads the next stored tiles from the file: the storage engine reads
// on one thread at a time, but tiles decode independently of each other.
#ifndef VEXIS_TILE_DECODER_H
#define VEXIS_TILE_DECODER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vexis {

class tile_decoder {
  public:
    // Helper threads worth starting on this machine for one read: none on a
    // single processor.
    static unsigned helpers_available();
    // Starts up to `helpers` threads; with fewer (when the system gives no
    // more) the calling thread decodes more of the tiles itself.
    explicit tile_decoder(unsigned helpers);
    // Drops the tiles not begun, waits for those being decoded and stops the
    // threads: nothing writes to a caller's buffer after this returns.
    ~tile_decoder();
    tile_decoder(const tile_decoder&) = delete;
    tile_decoder& operator=(const tile_decoder&) = delete;

    // An empty buffer for the next stored tile, with the room of one already
    // decoded where there is one.
    std::vector<char> spare();
    // Decodes the stored tile (vexis_tile_codec.h) into `into`, which holds
    // `bytes`, on a helper thread or, when too many stored bytes wait, takes
    // a waiting tile on the calling thread first.
    void decode(std::vector<char> stored, char* into, std::size_t bytes);
    // Decodes what still waits, on the calling thread too, and waits for the
    // helpers. Returns false when some tile did not decode to its bytes, and
    // then sets failed_bytes to the byte count it should have given.
    bool finish(std::size_t& failed_bytes);

  private:
    struct job {
        std::vector<char> stored;
        char* into;
        std::size_t bytes;
    };
    void help();
    // Takes the oldest waiting tile and decodes it with the lock released.
    void decode_next(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<job> waiting_;
    std::size_t waiting_bytes_ = 0;
    std::size_t decoding_ = 0;
    unsigned sleeping_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    std::size_t failed_bytes_ = 0;
    std::vector<std::vector<char>> spares_;
    std::vector<std::thread> helpers_;
};

} // namespace vexis

#endif
