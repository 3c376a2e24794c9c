#pragma once

#include <cstdint>

// The program's one pseudo-random generator, shared by every caller and safe to use from any thread.
// The start-up seeds it from the clock; tests seed it to repeat a sequence.
void RandSeed(uint64_t seed);
void Randomize();
// Uniform in 0 .. range - 1; 0 when range is 0 or less.
int32_t RandomInt(int32_t range);
// Uniform in [0, 1).
double RandomFloat();
