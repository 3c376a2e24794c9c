#include "core/random.h"

#include <atomic>
#include <chrono>

namespace {

// SplitMix64 over one atomic counter: each call takes its own step, so threads never share a half-updated state.
std::atomic<uint64_t> gState{0x853C49E6748FEA9BULL};

uint64_t next() {
    uint64_t z = gState.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

void RandSeed(uint64_t seed) {
    gState.store(seed, std::memory_order_relaxed);
}

void Randomize() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    RandSeed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

int32_t RandomInt(int32_t range) {
    if (range <= 0) return 0;
    // The high 32 bits scaled to the range (Lemire's multiply-shift).
    return static_cast<int32_t>(((next() >> 32) * static_cast<uint64_t>(range)) >> 32);
}

double RandomFloat() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}
