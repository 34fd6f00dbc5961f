// The table of distinct coordinates: a seeded tabulation hash and linear
// probing at most half full.
#include "engine/reading/coordinate_table.h"

#include <string.h>

#include <chrono>
#include <random>

namespace plotmere {

namespace {

// The bits of a double. (memcpy rather than std::bit_cast, which the C++
// library of Debian's Emscripten lacks.)
uint64_t BitsOf(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The step of splitmix64: a stream of well-mixed numbers from a seed.
uint64_t SplitMix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

uint64_t RunSeed() {
  static const uint64_t seed = [] {
    uint64_t mixed = static_cast<uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    mixed ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&mixed)) << 17;
    try {
      std::random_device device;
      mixed ^= (uint64_t{device()} << 32) ^ device();
    } catch (...) {
      mixed ^= 0x5BD1E995u;  // no random device: the clock and the address
    }
    return mixed;
  }();
  return seed;
}

CoordinateTable::CoordinateTable(uint64_t seed) : random_(size_t{8} * 256) {
  uint64_t state = seed;
  for (uint32_t& word : random_) {
    word = static_cast<uint32_t>(SplitMix64(&state) >> 32);
  }
  Rehash(1024);
}

int32_t CoordinateTable::Id(double value, int64_t line) {
  if (value == 0) value = 0.0;  // -0 and 0 are one coordinate
  const uint64_t bits = BitsOf(value);
  if (bits == lastBits_ && lastId_ >= 0) return lastId_;
  size_t slot = Slot(bits);
  while (ids_[slot] >= 0) {
    ++probes_;
    if (keys_[slot] == bits) {
      lastBits_ = bits;
      lastId_ = ids_[slot];
      return lastId_;
    }
    slot = (slot + 1) & mask_;
  }
  ++probes_;
  if (values_.size() >= static_cast<size_t>(kMaxDistinctCoordinates)) {
    return -1;
  }
  const auto id = static_cast<int32_t>(values_.size());
  values_.push_back(value);
  lines_.push_back(line);
  keys_[slot] = bits;
  ids_[slot] = id;
  if (values_.size() * 2 > ids_.size()) Rehash(ids_.size() * 2);
  lastBits_ = bits;
  lastId_ = id;
  return id;
}

int32_t CoordinateTable::Find(double value) const {
  if (value == 0) value = 0.0;
  const uint64_t bits = BitsOf(value);
  for (size_t slot = Slot(bits); ids_[slot] >= 0; slot = (slot + 1) & mask_) {
    if (keys_[slot] == bits) return ids_[slot];
  }
  return -1;
}

size_t CoordinateTable::Slot(uint64_t bits) const {
  uint32_t h = 0;
  for (size_t byte = 0; byte < 8; ++byte) {
    h ^= random_[byte * 256 + ((bits >> (8 * byte)) & 0xFF)];
  }
  return static_cast<size_t>(h) & mask_;
}

void CoordinateTable::Rehash(size_t size) {
  keys_.assign(size, 0);
  ids_.assign(size, -1);
  mask_ = size - 1;
  for (size_t id = 0; id < values_.size(); ++id) {
    const uint64_t bits = BitsOf(values_[id]);
    size_t slot = Slot(bits);
    while (ids_[slot] >= 0) {
      ++probes_;
      slot = (slot + 1) & mask_;
    }
    ++probes_;
    keys_[slot] = bits;
    ids_[slot] = static_cast<int32_t>(id);
  }
}

}  // namespace plotmere
