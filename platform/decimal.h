// Decimal text to double, correctly rounded, the same on every system and
// in every locale: the one conversion of the readers that the C++ library
// does not offer everywhere alike.
//
// One implementation file per system is picked by CMake: decimal_charconv.cc
// (std::from_chars) where the C++ library has it for doubles, decimal_strtod.cc
// (the C library's strtod, which musl rounds correctly and reads without a
// locale) in a WebAssembly module.
#ifndef PLOTMERE_PLATFORM_DECIMAL_H_
#define PLOTMERE_PLATFORM_DECIMAL_H_

namespace plotmere {

/// Reads [text, end): decimal digits, then "e" and an exponent with an
/// optional sign ("12345e-3"). On success sets *value to the nearest double
/// (ties to even) and returns true. Returns false, leaving *value, when the
/// number is not zero but the nearest double is infinity or zero.
bool NearestDouble(const char* text, const char* end, double* value);

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_DECIMAL_H_
