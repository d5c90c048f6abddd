// The generator's pseudo-random numbers: xoshiro256** seeded through splitmix64. Every stream of
// numbers is a pure function of its seed, so the same seed gives the same record on every run.
#pragma once

#include <cstdint>

namespace korzuvgen {

constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Mixes a seed with a stream number (one stream per hive, one for the weather, ...).
constexpr std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t state = seed ^ (stream * 0xD1B54A32D192ED03ull);
    SplitMix64(state);
    return SplitMix64(state);
}

class TGenRandom {
public:
    explicit TGenRandom(std::uint64_t seed) {
        std::uint64_t state = seed;
        for (auto& word : S_)
            word = SplitMix64(state);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(S_[1] * 5, 7) * 9;
        const std::uint64_t t = S_[1] << 17;
        S_[2] ^= S_[0];
        S_[3] ^= S_[1];
        S_[1] ^= S_[2];
        S_[0] ^= S_[3];
        S_[2] ^= t;
        S_[3] = Rotl(S_[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Uniform integer in [lo, hi].
    int Int(int lo, int hi) {
        return lo + static_cast<int>(Uniform() * static_cast<double>(hi - lo + 1));
    }
    bool Chance(double p) { return Uniform() < p; }
    // Approximately normal with mean 0 and deviation 1 (sum of four uniforms from one draw).
    double Normal() {
        const std::uint64_t r = Next();
        const double sum = static_cast<double>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) +
                                               ((r >> 32) & 0xFFFF) + (r >> 48));
        // Four uniforms on [0, 65536): mean 131070, deviation 65536 / sqrt(3).
        return (sum - 131070.0) * (1.7320508075688772 / 65536.0);
    }

private:
    static constexpr std::uint64_t Rotl(std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    }
    std::uint64_t S_[4];
};

} // namespace korzuvgen
