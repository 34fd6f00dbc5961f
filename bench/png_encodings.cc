// How the PNG writer's filters and zlib strategies trade size for time, on
// the pictures plotmere-cli would make of some data files. Each file is read
// and rendered once, as plotmere-cli renders it with the same options; then
// every encoding writes it to memory (no disk in the timing), the fastest
// of RUNS runs kept. The BMP writer's time and size on the same picture
// stand beside them for scale. What the PNG writer does by default was
// chosen from this table (see png_writer.h and the README).
//
// Usage: png_encodings [-n] [-c MAP] [-r RUNS] [-s NAME,...] FILE...
//   -s keeps only the named compressions (huffman,rle,default-1,...).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/picture/picture_style.h"
#include "engine/picture/png_writer.h"
#include "engine/picture/raster_fill.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/data_file.h"
#include "engine/reading/sample_set.h"

namespace plotmere {
namespace {

// Counts the bytes instead of keeping them.
bool CountingSink(void* context, const uint8_t*, size_t size) {
  *static_cast<size_t*>(context) += size;
  return true;
}

const char* FilterName(PngFilter filter) {
  static const char* const kNames[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
  return kNames[static_cast<int>(filter)];
}

// Best time of `runs` in milliseconds; *size gets the bytes written.
template <typename Write>
double BestOf(int runs, size_t* size, Write write) {
  double best = 0;
  for (int i = 0; i < runs; ++i) {
    *size = 0;
    const auto start = std::chrono::steady_clock::now();
    write(size);
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    if (i == 0 || took.count() < best) best = took.count();
  }
  return best;
}

int Run(int argc, char** argv) {
  bool normalize = false;
  ColourMap map = ColourMap::kGrey;
  int runs = 3;
  std::vector<std::string> only;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (strcmp(argv[first], "-n") == 0) {
      normalize = true;
    } else if (strcmp(argv[first], "-c") == 0 && first + 1 < argc &&
               ParseColourMap(argv[first + 1], &map)) {
      ++first;
    } else if (strcmp(argv[first], "-r") == 0 && first + 1 < argc) {
      runs = atoi(argv[++first]);
    } else if (strcmp(argv[first], "-s") == 0 && first + 1 < argc) {
      for (const char* name = strtok(argv[++first], ","); name != nullptr;
           name = strtok(nullptr, ",")) {
        only.emplace_back(name);
      }
    } else {
      fprintf(stderr,
              "usage: png_encodings [-n] [-c MAP] [-r RUNS] [-s NAME,...] FILE...\n");
      return 2;
    }
  }
  SampleArrays arrays;
  if (!arrays.Allocate()) return 1;
  SampleSet& set = arrays.set();

  const PngFilter kFilters[] = {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp,
                                PngFilter::kAverage, PngFilter::kPaeth,
                                PngFilter::kAdaptive};
  const struct {
    const char* name;
    PngStrategy strategy;
    int level;
  } kCompressions[] = {
      {"huffman", PngStrategy::kHuffmanOnly, 1}, {"rle", PngStrategy::kRle, 1},
      {"default-1", PngStrategy::kDefault, 1},   {"default-3", PngStrategy::kDefault, 3},
      {"filtered-6", PngStrategy::kFiltered, 6}, {"default-6", PngStrategy::kDefault, 6},
      {"default-9", PngStrategy::kDefault, 9},
  };

  for (int i = first; i < argc; ++i) {
    std::string error;
    if (ReadDataFile(argv[i], &set, &error) != ReadStatus::kOk) {
      fprintf(stderr, "png_encodings: cannot read %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    std::unique_ptr<RasterImage> image = CreateRasterImage(set.width, set.height);
    if (!image) return 1;
    if (set.count >= 1) {
      FillRaster(&set, image.get(), normalize, ColourMapTable(map));
    }
    const bool grey = !set.threeChannel && map == ColourMap::kGrey;
    const PngColour colour = grey ? PngColour::kGrey : PngColour::kRgb;

    size_t bmpSize = 0;
    const double bmpMs = BestOf(runs, &bmpSize, [&](size_t* size) {
      WriteBmp(*image, CountingSink, size);
    });
    printf("%s: %d x %d, %s%s, BMP %zu bytes in %.1f ms\n", argv[i], set.width,
           set.height, grey ? "grey" : "RGB", normalize ? ", normalized" : "",
           bmpSize, bmpMs);
    printf("  %-10s", "");
    auto wanted = [&](const char* name) {
      return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    for (const auto& c : kCompressions) {
      if (wanted(c.name)) printf(" %23s", c.name);
    }
    printf("\n");
    for (PngFilter filter : kFilters) {
      printf("  %-10s", FilterName(filter));
      for (const auto& c : kCompressions) {
        if (!wanted(c.name)) continue;
        size_t size = 0;
        const PngEncoding encoding = {filter, c.strategy, c.level};
        const double ms = BestOf(runs, &size, [&](size_t* out) {
          WritePng(*image, colour, CountingSink, out, encoding);
        });
        printf(" %5.1f%% %6.0f ms %4.2fx", 100.0 * static_cast<double>(size) / static_cast<double>(bmpSize),
               ms, ms / bmpMs);
        fflush(stdout);
      }
      printf("\n");
    }
  }
  return 0;
}

}  // namespace
}  // namespace plotmere

int main(int argc, char** argv) { return plotmere::Run(argc, argv); }
