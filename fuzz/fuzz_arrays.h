// What the fuzz targets share: one SampleSet with its arrays, allocated on
// first use and kept to the end of the process (512 MiB of address space,
// touched only as far as the records of the inputs go).
#ifndef PLOTMERE_FUZZ_FUZZ_ARRAYS_H_
#define PLOTMERE_FUZZ_FUZZ_ARRAYS_H_

#include <stdio.h>
#include <stdlib.h>

#include "engine/reading/sample_set.h"

namespace plotmere {
namespace fuzzing {

inline SampleSet& Samples() {
  static SampleArrays* arrays = [] {
    auto* a = new SampleArrays;
    if (!a->Allocate()) {
      fprintf(stderr, "cannot allocate the sample arrays\n");
      abort();
    }
    return a;
  }();
  return arrays->set();
}

}  // namespace fuzzing
}  // namespace plotmere

#endif  // PLOTMERE_FUZZ_FUZZ_ARRAYS_H_
