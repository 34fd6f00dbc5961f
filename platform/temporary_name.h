// The names under which a new picture is written before it is moved over its
// own name: "~pm" and a few random letters and digits, in the folder of the
// picture, never longer than the picture's file name.
#ifndef PLOTMERE_PLATFORM_TEMPORARY_NAME_H_
#define PLOTMERE_PLATFORM_TEMPORARY_NAME_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace plotmere {

/// How many names CreateTemporary tries before it gives up, when each one
/// it tries is taken: every name of two letters, and more.
constexpr uint64_t kTemporaryNameAttempts = 2000;

/// A candidate name for a new file beside `target`, whose file name starts
/// at `fileNameOffset`: the folder part of `target`, "~pm", then random
/// characters from [0-9a-z], the digits of `number` in base 36 from the
/// lowest up, as many as keep the name as long as the target's file name (at
/// least 2, at most 10). A file name of 5 bytes or more (a picture's always
/// is: "x.bmp") is never exceeded. Consecutive numbers give different names.
std::string TemporaryNameCandidate(const std::string& target,
                                   size_t fileNameOffset, uint64_t number);

/// The next of a sequence of well-mixed 64-bit numbers (splitmix64).
uint64_t NextRandom(uint64_t* state);

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_TEMPORARY_NAME_H_
