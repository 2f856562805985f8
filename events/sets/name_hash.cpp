// The process's key of the name tables.
#include "events/sets/name_hash.h"

#include <atomic>
#include <chrono>
#include <random>

namespace {

// The seed of the key: 0 until a name is first hashed, then drawn and kept for the rest of
// the process. Constant-initialised, so that nothing runs when the module is loaded; each
// module has its own.
constinit std::atomic<std::uint64_t> key_seed{0};

std::uint64_t drawn_seed() {
    std::uint64_t seed = 0;
    try {
        std::random_device source;
        seed = static_cast<std::uint64_t>(source()) << 32 ^ source();
    } catch (...) {
        // No random source on this system (and no exception may leave a module's call): the
        // clock and where this frame lies stand in for one.
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<std::uintptr_t>(&seed);
    }
    return seed != 0 ? seed : 1;
}

std::uint64_t process_seed() {
    std::uint64_t seed = key_seed.load(std::memory_order_relaxed);
    if (seed != 0) return seed;
    // Of two threads that draw at once, the first to store wins and both use its seed.
    seed = drawn_seed();
    std::uint64_t held = 0;
    return key_seed.compare_exchange_strong(held, seed, std::memory_order_relaxed) ? seed : held;
}

// The second half of the key, spread from the seed (the finaliser of splitmix64).
std::uint64_t spread(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

std::uint64_t name_hash(const char* bytes, std::size_t length) {
    const std::uint64_t seed = process_seed();
    return sip_hash<1, 3>(seed, spread(seed), bytes, length);
}
