#pragma once

#include <cstdint>

namespace de103::testing {

// A small linear congruential generator: the same numbers for a seed on every machine, so that
// a random test that fails fails again.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : state_(seed) {}
  // A number from 0 to n - 1.
  std::uint64_t below(std::uint64_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return (state_ >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

}  // namespace de103::testing
