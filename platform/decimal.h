// Decimal text to double, correctly rounded, and a double to its shortest
// decimal, the same on every system and in every locale: the conversions
// that the C++ library does not offer everywhere alike.
//
// One implementation file per system is picked by CMake: decimal_charconv.cc
// (std::from_chars, std::to_chars) where the C++ library has them for
// doubles, decimal_strtod.cc (the C library's strtod and snprintf, which musl
// rounds correctly and runs without a locale) in a WebAssembly module.
#ifndef PLOTMERE_PLATFORM_DECIMAL_H_
#define PLOTMERE_PLATFORM_DECIMAL_H_

#include <string>

namespace plotmere {

/// Reads [text, end): decimal digits, then "e" and an exponent with an
/// optional sign ("12345e-3"). On success sets *value to the nearest double
/// (ties to even) and returns true. Returns false, leaving *value, when the
/// number is not zero but the nearest double is infinity or zero.
bool NearestDouble(const char* text, const char* end, double* value);

/// `v` (finite) as the shortest decimal that reads back as the same double,
/// as std::to_chars writes it: without an exponent ("440720", "0.1", "-0")
/// or with one of at least two digits ("1e-07"), whichever is shorter,
/// without on a tie; a point in every locale.
std::string ShortestDecimal(double v);

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_DECIMAL_H_
