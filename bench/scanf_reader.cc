#include "scanf_reader.h"

#include <stdio.h>

#include "engine/reading/byte_stream.h"

namespace plotmere {
namespace bench {

int32_t ScanfReadSamples(SampleSet* set) {
  const char* format = set->threeChannel ? "%d,%d,%lf,%lf,%lf\n" : "%d,%d,%lf\n";
  const auto* stream = dynamic_cast<const FileStream*>(set->input);
  if (stream == nullptr) return 0;
  FILE* file = stream->file();
  int32_t i = 0;
  SampleBounds bounds;
  for (; i < kSampleCapacity; ++i) {
    const int n = fscanf(file, format, &set->xs[i], &set->ys[i],
                         &set->values[0][i], &set->values[1][i],
                         &set->values[2][i]);
    if (n == EOF) break;
    bounds.Add(set->xs[i], set->ys[i], set->values[0][i], i == 0);
  }
  StoreBounds(bounds, i, set);
  return i;
}

}  // namespace bench
}  // namespace plotmere
