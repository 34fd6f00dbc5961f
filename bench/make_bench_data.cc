// Writes the standard benchmark data sets: a grid of side x side records in
// row order, "x,y,value" with three-decimal values in -1000 ... 1000 (grey),
// the same with a blank after each comma (spaced: the reader's general
// parser), or "x,y,r,g,b" with two-decimal channels in 0 ... 255 (rgb). The
// values come from a fixed-seed generator, so every run writes the same
// bytes. And two sets of long runs: one record, then SIDE MiB of line feeds
// and one more record (lines); one record whose value has SIDE Mi digits
// (digits).
//
// Usage: make_bench_data grey|spaced|rgb|lines|digits SIDE OUTPUT
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// splitmix64: small, fast and the same everywhere.
uint64_t Next(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Appends v / 10^decimals with exactly `decimals` digits after the point.
char* PutFixed(char* out, int64_t v, int decimals) {
  if (v < 0) {
    *out++ = '-';
    v = -v;
  }
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  out += sprintf(out, "%lld.%0*lld", static_cast<long long>(v / scale), decimals,
                 static_cast<long long>(v % scale));
  return out;
}

}  // namespace

// Writes `count` MiB of the byte `fill` between `before` and `after`.
int WriteRun(FILE* out, const char* before, char fill, int count,
             const char* after) {
  static char block[1 << 20];
  memset(block, fill, sizeof block);
  fputs(before, out);
  for (int i = 0; i < count; ++i) fwrite(block, 1, sizeof block, out);
  fputs(after, out);
  return fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  static const char* const kKinds[] = {"grey", "spaced", "rgb", "lines", "digits"};
  bool known = false;
  for (const char* kind : kKinds) known |= argc == 4 && strcmp(argv[1], kind) == 0;
  if (!known) {
    fprintf(stderr, "usage: make_bench_data grey|spaced|rgb|lines|digits SIDE OUTPUT\n");
    return 2;
  }
  const bool rgb = strcmp(argv[1], "rgb") == 0;
  const bool spaced = strcmp(argv[1], "spaced") == 0;
  const int side = atoi(argv[2]);
  FILE* out = fopen(argv[3], "wb");
  if (out == nullptr || side < 1) {
    fprintf(stderr, "make_bench_data: cannot write %s\n", argv[3]);
    return 1;
  }
  if (strcmp(argv[1], "lines") == 0) {
    return WriteRun(out, "0,0,1\n", '\n', side, "1,1,2\n");
  }
  if (strcmp(argv[1], "digits") == 0) {
    return WriteRun(out, "0,0,1.", '7', side, "\n");
  }
  uint64_t state = 20261211;
  static char buffer[1 << 16];
  size_t used = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      char line[128];
      char* p = line + sprintf(line, spaced ? "%d, %d, " : "%d,%d,", x, y);
      if (rgb) {
        for (int c = 0; c < 3; ++c) {
          if (c > 0) *p++ = ',';
          p = PutFixed(p, static_cast<int64_t>(Next(&state) % 25501), 2);
        }
      } else {
        p = PutFixed(p, static_cast<int64_t>(Next(&state) % 2000001) - 1000000, 3);
      }
      *p++ = '\n';
      const size_t n = static_cast<size_t>(p - line);
      if (used + n > sizeof buffer) {
        fwrite(buffer, 1, used, out);
        used = 0;
      }
      memcpy(buffer + used, line, n);
      used += n;
    }
  }
  fwrite(buffer, 1, used, out);
  return fclose(out) == 0 ? 0 : 1;
}
