// What the sample reader's tests share: records as expected, the block
// sizes every case is read with as well, and the check of a reading
// against the records expected.
#ifndef PLOTMERE_ENGINE_READING_SAMPLE_READER_TEST_UTIL_H_
#define PLOTMERE_ENGINE_READING_SAMPLE_READER_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "reference_reader.h"
#include "test_util.h"

namespace plotmere {
namespace testing {

/// A record as a test expects it; v[1] and v[2] only in three channels.
struct Record {
  int32_t x, y;
  double v[3];
};

// The block sizes every parse case is read with as well: boundaries fall
// inside every token of the short cases.
inline const size_t kBlockSizes[] = {1, 2, 3, 5, 7, 64, 65, 1 << 20};

inline void ExpectRecords(const ReadResult& r, const std::vector<Record>& expected,
                   bool three) {
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.set.count, static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(r.set.xs[i], expected[i].x);
    EXPECT_EQ(r.set.ys[i], expected[i].y);
    if (three) {
      // A channel is kept as the byte the picture shows of it.
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r.set.channels[c][i], ChannelByte(expected[i].v[c]))
            << "channel " << c << " of " << expected[i].v[c];
      }
    } else {
      EXPECT_TRUE(testing::SameBits(r.set.values[i], expected[i].v[0]))
          << r.set.values[i] << " expected " << expected[i].v[0];
    }
  }
}

}  // namespace testing
}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_SAMPLE_READER_TEST_UTIL_H_
