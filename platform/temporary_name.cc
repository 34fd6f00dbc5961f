#include "platform/temporary_name.h"

#include <algorithm>

namespace plotmere {

std::string TemporaryNameCandidate(const std::string& target,
                                   size_t fileNameOffset, uint64_t number) {
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr size_t kPrefix = 3;  // "~pm"
  const size_t nameLength =
      target.size() > fileNameOffset ? target.size() - fileNameOffset : 0;
  const size_t letters =
      std::clamp<size_t>(nameLength > kPrefix ? nameLength - kPrefix : 0, 2, 10);
  std::string name = target.substr(0, fileNameOffset) + "~pm";
  for (size_t i = 0; i < letters; ++i) {
    name += kLetters[number % 36];
    number /= 36;
  }
  return name;
}

uint64_t NextRandom(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace plotmere
