// Encoding the changed tiles of a flush on helper threads while the calling
// thread stores the tiles before them: the storage engine stores on one
// thread at a time, but tiles encode independently of each other. The
// caller takes the tiles in their order, each encoded exactly as the calling
// thread alone would encode it, so the file gets the same bytes either way.
#ifndef VEXIS_TILE_ENCODER_H
#define VEXIS_TILE_ENCODER_H

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "vexis_tile_codec.h"

namespace vexis {

class tile_encoder {
  public:
    struct tile {
        const char* bytes;
        std::size_t count;
        char blank;
        tile_shape shape; // how the tile is stored (vexis_tile_codec.h)
    };
    struct encoded {
        bool blank;       // every byte is the blank (as the encoder finds): not stored
        const char* data; // the encoded form (vexis_tile_codec.h), unless blank
        std::size_t size;
    };

    // Starts up to `helpers` threads, which encode the tiles while the
    // calling thread stores them; the calling thread encodes tiles too when
    // the one it takes is not done (with no helpers, each one).
    // The tiles' bytes must stay in place until the encoder is gone.
    tile_encoder(std::vector<tile> tiles, unsigned helpers);
    // Waits for the tiles being encoded and stops the threads: nothing reads
    // the tiles' bytes after this returns.
    ~tile_encoder();
    tile_encoder(const tile_encoder&) = delete;
    tile_encoder& operator=(const tile_encoder&) = delete;

    // The next tile, in the order given, once encoded; called once for each
    // tile. What it gives stays valid until the next call. A failure to
    // encode the tile is thrown here, as the calling thread would have met
    // it.
    encoded next();

  private:
    struct job {
        explicit job(const tile& of) : source(of) {}
        tile source;
        bool done = false;
        bool blank = false;
        std::size_t size = 0;
        tile_bytes stored;
        std::exception_ptr failure;
    };
    // Whether the helpers may encode a few more tiles ahead of the caller.
    bool room_ahead() const;
    void help();
    // Encodes the next job not begun, with the lock released meanwhile.
    void encode_next(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<job> jobs_;
    std::size_t begun_ = 0; // jobs begun, the first ones
    std::size_t taken_ = 0; // jobs handed to the caller
    bool caller_waits_ = false;
    unsigned sleeping_ = 0; // helpers waiting for room ahead
    bool stopping_ = false;
    // Buffers of encoded tiles already stored, for the next ones.
    std::vector<tile_bytes> spares_;
    std::vector<std::thread> helpers_;
};

} // namespace vexis

#endif
