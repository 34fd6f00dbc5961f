// Differential tests of the sample reader.
//
// The reader parses numbers by hand for speed; these tests hold it to the C
// library. Generated files of valid records are compared record for record,
// values bit for bit, with the C library's strtoll/strtod reading of the
// very tokens that were written. Generated files that mix valid records with
// text that is none are compared with the slow reference reader
// (reference_reader.h). Every file is read with block sizes that put block
// boundaries inside every token, and must give the same result each time.
//
// The seeds are fixed, so a run is reproducible; a failure names its seed,
// the input (shrunk to a small one that still fails) and both values in
// hexfloat. Configure with -DPLOTMERE_EXHAUSTIVE=ON for a much longer sweep.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/reading/reader_differential.h"

namespace plotmere {
namespace {

using differential::BadLine;
using differential::CompareAllBlockSizes;
using differential::Difference;
using differential::Mangle;
using differential::Printable;
using differential::Random;
using differential::ReportAgainstReference;
using differential::ValidFileWriter;

using testing::Hexfloat;
using testing::ReadResult;
using testing::ReadText;
using testing::ReferenceRead;
using testing::ReferenceRecord;
using testing::ReferenceResult;
using testing::SameBits;

#if PLOTMERE_EXHAUSTIVE
constexpr int kScale = 50;
constexpr size_t kSweepLength = 5;
#else
constexpr int kScale = 1;
constexpr size_t kSweepLength = 4;
#endif

// Files of valid records only: every record must come out, bit for bit as
// the C library reads its tokens, whatever the block size.
TEST(ReaderDifferential, ValidRecordsMatchTheCLibrary) {
  const int files = 400 * kScale;
  int failures = 0;
  for (int i = 0; i < files && failures < 5; ++i) {
    const uint64_t seed = 1000 + static_cast<uint64_t>(i);
    Random random(seed);
    ValidFileWriter writer(random);
    const bool three = random.OneIn(3);
    std::vector<ReferenceRecord> records;
    const std::string text = writer.File(three, 40, &records);

    // The reference must read a valid file as the tokens say; the reader
    // is then compared with it, bounds and value range included.
    ReferenceResult want = ReferenceRead(text);
    want.records = records;
    const std::string d =
        CompareAllBlockSizes(text, want, 1 + random.Below(300));
    if (!d.empty()) {
      ++failures;
      ReportAgainstReference(seed, text, d);
    }
    const ReferenceResult reference = ReferenceRead(text);
    ASSERT_EQ(reference.threeChannel, three) << "seed " << seed;
    ASSERT_EQ(reference.droppedLines, 0)
        << "seed " << seed << ", " << Printable(text);
    ASSERT_EQ(reference.records.size(), records.size()) << "seed " << seed;
    for (size_t r = 0; r < records.size(); ++r) {
      ASSERT_EQ(reference.records[r].x, records[r].x) << "seed " << seed;
      ASSERT_EQ(reference.records[r].y, records[r].y) << "seed " << seed;
      for (int c = 0; c < (three ? 3 : 1); ++c) {
        ASSERT_TRUE(
            SameBits(reference.records[r].values[c], records[r].values[c]))
            << "the reference reader, seed " << seed << " record " << r;
      }
    }
  }
}

// Twenty digits whose mantissa wraps around 64 bits to exactly 0 (the
// multiples of 2^64): once read as 0 by the short way of reading values.
TEST(ReaderDifferential, MantissaWrappingToZeroAt64Bits) {
  static const char* const kValues[] = {
      "18446744073709551616",  "36893488147419103232",
      "55340232221128654848",  "73786976294838206464",
      "92233720368547758080",  "184467440737095516160",
      "1844674407370955161.6", "18446744073709551616e-5",
      ".18446744073709551616",
  };
  for (const char* value : kValues) {
    const std::string text = std::string("0,0,") + value + "\n";
    const ReadResult r = ReadText(text);
    ASSERT_EQ(r.set.count, 1) << value;
    const double expected = strtod(value, nullptr);
    EXPECT_TRUE(SameBits(r.set.values[0], expected))
        << value << ": " << Hexfloat(r.set.values[0]) << ", expected "
        << Hexfloat(expected);
  }
}

// Files that mix valid records with text that is none: the reader must keep
// and drop exactly what the reference keeps and drops.
TEST(ReaderDifferential, MixedInputMatchesTheReference) {
  const int files = 1500 * kScale;
  int failures = 0;
  for (int i = 0; i < files && failures < 5; ++i) {
    const uint64_t seed = 50000 + static_cast<uint64_t>(i);
    Random random(seed);
    ValidFileWriter writer(random);
    const bool three = random.OneIn(3);
    std::string text;
    std::vector<ReferenceRecord> unused;
    switch (random.Below(3)) {
      case 0:  // valid text, mangled
        text = Mangle(random, writer.File(three, 12, &unused));
        break;
      default: {  // lines of records and of non-records
        if (random.OneIn(6)) text += "\xEF\xBB\xBF";
        const size_t lines = 1 + random.Below(15);
        for (size_t l = 0; l < lines; ++l) {
          text += random.OneIn(3) ? BadLine(random, writer)
                                  : writer.File(three && l > 0, 3, &unused);
          text += random.Pick({"\n", "\r\n", "\n", " \n", "\r"});
        }
        if (random.OneIn(8)) {
          text.insert(random.Below(text.size() + 1), 1, '\x1A');
        }
        if (random.OneIn(8)) {
          text.insert(random.Below(text.size() + 1), 1, '\0');
        }
        break;
      }
    }
    const std::string d =
        CompareAllBlockSizes(text, ReferenceRead(text), 1 + random.Below(300));
    if (!d.empty()) {
      ++failures;
      ReportAgainstReference(seed, text, d);
    }
  }
}

// Records joined by long runs of whitespace and line ends, values of
// hundreds or thousands of digits, and long lines that are no record: runs
// longer than the blocks they are read in, ending anywhere in a block. The
// reference holds the whole file and hands each token whole to the library.
TEST(ReaderDifferential, LongRunsAcrossBlocks) {
  const int files = 60 * kScale;
  int failures = 0;
  for (int i = 0; i < files && failures < 5; ++i) {
    const uint64_t seed = 90000 + static_cast<uint64_t>(i);
    Random random(seed);
    const bool three = random.OneIn(3);
    auto run = [&](const char* const (&options)[4]) {
      std::string s;
      const size_t n = random.OneIn(4) ? random.Below(20000) : random.Below(300);
      for (size_t k = 0; k < n; ++k) s += options[random.Below(4)];
      return s;
    };
    auto longValue = [&] {
      std::string v = random.Pick({"", "-", "+"});
      v += random.OneIn(3) ? std::string(random.Below(1500), '0') : "";
      v += random.Digits(random.OneIn(2) ? 1 + random.Below(2000) : 1 + random.Below(25));
      if (random.OneIn(2)) v += "." + random.Digits(random.Below(1500));
      if (random.OneIn(3)) {
        v += std::string(random.Pick({"e", "E", "e-", "e+"})) +
             std::to_string(random.Below(random.OneIn(2) ? 400 : 2000));
      }
      return v;
    };
    std::string text;
    const size_t records = 1 + random.Below(12);
    for (size_t r = 0; r < records; ++r) {
      const bool firstLine = r == 0;
      text += firstLine ? "" : run({" ", "\n", "\t", "\r\n"});
      if (!firstLine && random.OneIn(5)) {  // a long line that is none
        text += run({"1", ",", "a", " "}) + "\n";
        continue;
      }
      text += std::to_string(static_cast<int>(random.Below(200)) - 100) + ",";
      text += firstLine ? "" : run({" ", "\n", "\t", " "});
      text += std::to_string(static_cast<int>(random.Below(200)) - 100) + ",";
      text += firstLine ? "" : run({" ", "\n", "\t", " "});
      text += longValue();
      for (int c = 1; three && c < 3; ++c) {
        text += ",";
        text += firstLine ? "" : run({" ", "\n", "\t", " "});
        text += longValue();
      }
    }
    text += run({" ", "\n", "\t", "\r\n"});
    const std::string d = CompareAllBlockSizes(
        text, ReferenceRead(text), 1000 + random.Below(10000));
    if (!d.empty()) {
      ++failures;
      ReportAgainstReference(seed, text, d);
    }
  }
}

// Every short string of the bytes that matter to a value, in the place of
// the last value of a record, followed by a valid record on the next line:
// whether the value counts, what it reads as, and where reading resumes.
TEST(ReaderDifferential, EveryShortValueText) {
  static const char kAlphabet[] = "01.e-+, \n";
  const size_t letters = sizeof kAlphabet - 1;
  int failures = 0;
  std::string value;
  std::vector<size_t> digits;  // value as a number in base `letters`
  for (size_t length = 0; length <= kSweepLength && failures < 5; ++length) {
    digits.assign(length, 0);
    for (bool more = true; more && failures < 5;) {
      value.clear();
      for (size_t d : digits) value += kAlphabet[d];
      for (const char* prefix : {"1,2,", "1,2,3,4,"}) {
        const std::string text = prefix + value + "\n5,6,7,8,9\n";
        const ReferenceResult want = ReferenceRead(text);
        for (size_t blockSize : {size_t{1}, size_t{4096}}) {
          const std::string d = Difference(ReadText(text, blockSize), want);
          if (!d.empty() && failures++ < 5) {
            ADD_FAILURE() << "block size " << blockSize << ": " << d
                          << "\n  input: " << Printable(text);
          }
        }
      }
      more = false;
      for (size_t k = 0; k < length; ++k) {
        if (++digits[k] < letters) {
          more = true;
          break;
        }
        digits[k] = 0;
      }
    }
  }
}

}  // namespace
}  // namespace plotmere
