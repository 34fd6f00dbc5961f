/*
 * Reads each record with one fscanf into the sample arrays, as three channel bytes or one value,
 * and folds it into running bounds that StoreBounds writes into the set together with the record
 * count.
 */
#include "scanf_reader.h"

#include <stdio.h>

#include "engine/reading/byte_stream.h"

namespace plotmere {
namespace bench {

int32_t ScanfReadSamples(SampleSet* set) {
  const char* format = set->threeChannel ? "%d,%d,%lf,%lf,%lf\n" : "%d,%d,%lf\n";
  // Only a FileStream gives the FILE* that fscanf needs; any other input returns 0 before anything
  // in the set is written.
  const auto* stream = dynamic_cast<const FileStream*>(set->input);
  if (stream == nullptr) return 0;
  FILE* file = stream->file();
  int32_t i = 0;
  SampleBounds bounds;
  for (; i < kSampleCapacity; ++i) {
    double v[3] = {0, 0, 0};
    const int n =
        fscanf(file, format, &set->xs[i], &set->ys[i], &v[0], &v[1], &v[2]);
    if (n == EOF) break;
    if (set->threeChannel) {
      for (int c = 0; c < 3; ++c) set->channels[c][i] = ChannelByte(v[c]);
    } else {
      set->values[i] = v[0];
    }
    bounds.Add(set->xs[i], set->ys[i], v[0], i == 0);
  }
  StoreBounds(bounds, i, set);
  return i;
}

}  // namespace bench
}  // namespace plotmere
