/*
 * Checks the grid text readers against tables of cases: number reading, splitting lines into
 * fields, finding a layout from the first data line, choosing columns from a header, and finding a
 * header column by name. ParseGridNumber is compared bit for bit with strtod over many generated
 * plain decimals. The one-pass ReadThreePlainNumbers is held to what SplitFields followed by
 * ParseGridNumber give on the same line. DetectLayout builds the layout that ApplyHeader then
 * adjusts, so each header case detects from its data line first.
 */
#include "engine/reading/grid_text_layout.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <ios>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace plotmere {
namespace {

// Compares the 64-bit patterns rather than the values, so -0.0 and 0.0 differ. EXPECT_EQ would
// accept 0.0 for the "-0" case, and reading the wrong sign must fail.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(ParseGridNumber, Numbers) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each case gives the text, whether a decimal comma is allowed, whether the reading succeeds,
  // and the value when it does. With a decimal comma a point is still read ("1.5"), but a point
  // and a comma together are refused ("1.5,3").
  static const struct {
    const char* text;
    bool decimalComma;
    bool ok;
    double value;
  } kCases[] = {
      {"12", false, true, 12},
      {"-3.5", false, true, -3.5},
      {"+3.5", false, true, 3.5},
      {".5", false, true, 0.5},
      {"5.", false, true, 5},
      {"-0", false, true, -0.0},
      {"1e3", false, true, 1000},
      {"1E-2", false, true, 0.01},
      {"2.5e+3", false, true, 2500},
      {"0.1", false, true, 0.1},
      {"440809.999", false, true, 440809.999},
      {"123456789012345678901234567890", false, true, 1.2345678901234568e29},
      {"0.0000000000000000000000000000000000000000000000000000000000000000001",
       false, true, 1e-67},
      {"1e400", false, true, inf},
      {"-1e400", false, true, -inf},
      {"1e-400", false, true, 0.0},
      {"0.0001e-321", false, true, 0.0},
      {"0,5", true, true, 0.5},
      {"-4900,25", true, true, -4900.25},
      {"1.5", true, true, 1.5},
      {"0,5", false, false, 0},
      {"1,5,3", true, false, 0},
      {"1.5,3", true, false, 0},
      {"1.5.3", false, false, 0},
      {"", false, false, 0},
      {"-", false, false, 0},
      {"+", false, false, 0},
      {".", false, false, 0},
      {",", true, false, 0},
      {"1e", false, false, 0},
      {"1e+", false, false, 0},
      {"e5", false, false, 0},
      {"1 2", false, false, 0},
      {" 1", false, false, 0},
      {"12abc", false, false, 0},
      {"inf", false, false, 0},
      {"-infinity", false, false, 0},
      {"0x10", false, false, 0},
      {"+-1", false, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + (c.decimalComma ? " (decimal comma)" : ""));
    // Preset to a value no case reads, so a refused text can be shown to leave the output alone.
    double value = 12345;
    EXPECT_EQ(ParseGridNumber(c.text, c.decimalComma, &value), c.ok);
    if (c.ok) {
      EXPECT_TRUE(SameBits(value, c.value)) << value << " expected " << c.value;
    } else {
      EXPECT_EQ(value, 12345) << "untouched on failure";
    }
  }
  // NaN is taken in any case and with either sign, while "inf" and "-infinity" are refused. NaN
  // payload bits may differ, so these are checked with isnan rather than SameBits.
  for (const char* nan : {"nan", "NaN", "NAN", "-nan", "+NaN"}) {
    double value = 0;
    EXPECT_TRUE(ParseGridNumber(nan, false, &value)) << nan;
    EXPECT_TRUE(isnan(value)) << nan;
  }
}

// Plain decimals (digits, a point, digits) are read by a quicker way than
// the rest: every count of digits up to past 19, the point at every place,
// mantissas either side of 2^53 and wrapping to 0 in 64 bits, leading
// zeros, both signs and the decimal comma, each compared bit for bit with
// the C library's reading.
TEST(ParseGridNumber, PlainDecimalsAsTheCLibraryReadsThem) {
  // A fixed seed gives the same digit runs on every run, so a failure can be reproduced.
  uint64_t state = 20261213;
  auto next = [&state] {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  // The hand-picked runs lie on either side of 2^53, and the last two are past what 64 bits hold,
  // so a 64-bit mantissa built from their digits wraps.
  std::vector<std::string> runs = {
      "9007199254740992",     "9007199254740993",    "9007199254740991",
      "18014398509481985",    "0000000000000000001", "1000000000000000000",
      "18446744073709551616", "36893488147419103232"};
  // 22 lengths times 40 runs each makes 880 random runs, plus the 8 fixed ones.
  for (int length = 1; length <= 22; ++length) {
    for (int k = 0; k < 40; ++k) {
      std::string run;
      // One run in four has zeros in its first length / 2 digits; for length 5 that is the first 2
      // digits.
      const bool zeros = k % 4 == 0;  // leading zeros now and then
      for (int d = 0; d < length; ++d) {
        const bool zero = zeros && d < length / 2;
        run += static_cast<char>('0' + (zero ? 0 : next() % 10));
      }
      runs.push_back(run);
    }
  }
  // Once 5 failures are counted, the point loop's condition ends each later run at once, which
  // keeps the failure output short.
  int failures = 0;
  for (const std::string& run : runs) {
    // point == run.size() + 1: no point at all.
    for (size_t point = 0; point <= run.size() + 1 && failures < 5; ++point) {
      // Built by appending: GCC 12 at -O3 warns of an overlap that is
      // none in std::string's insert and operator+.
      std::string text;
      // For run "123", point 0 gives ".123", point 1 gives "1.23", point 3 gives "123.", and point
      // 4 gives "123" with no point.
      text.append(run, 0, std::min(point, run.size()));
      if (point <= run.size()) {
        text += '.';
        text.append(run, point, std::string::npos);
      }
      for (const char* sign : {"", "-", "+"}) {
        std::string dotted = sign;
        dotted.append(text);
        // The C library reads the dotted text, and each of the three writings must match that one
        // value.
        const double expected = strtod(dotted.c_str(), nullptr);
        std::string comma = dotted;
        for (char& c : comma) c = c == '.' ? ',' : c;
        // The same number is read three ways: with points and no comma mode, with points in comma
        // mode, and with commas in comma mode.
        const std::pair<std::string, bool> kWritings[] = {
            {dotted, false}, {dotted, true}, {comma, true}};
        for (const auto& [written, decimalComma] : kWritings) {
          double value = 0;
          const bool ok = ParseGridNumber(written, decimalComma, &value);
          // A refused text counts as a failure just as a wrong value does. The value is printed in
          // hexfloat so a one-bit difference shows.
          if (!ok || !SameBits(value, expected)) {
            ++failures;
            ADD_FAILURE() << written << (decimalComma ? " (decimal comma)" : "")
                          << ": " << (ok ? "read as " : "refused, not ")
                          << std::hexfloat << value << ", expected "
                          << expected;
          }
        }
      }
    }
  }
}

// The one-pass reading of a line of three numbers takes the common shapes
// and gives the numbers that splitting the line and reading each field
// give, bit for bit; any other line it leaves to them.
TEST(ReadThreePlainNumbers, AsSplitFieldsAndParseGridNumber) {
  // taken tells whether the one-pass reader accepts the line. Where it does not, the line is left
  // to the slower path.
  static const struct {
    const char* line;
    bool taken;
  } kCases[] = {
      {"440690.000 3500000.000 -898.434", true},
      {"1 2 3", true},
      {"  1 \t 2\t\t3  \r", true},
      {"-0 +5 -.5", true},
      {"5. .25 0.0", true},
      {"-1.5 -2.25 -0.000", true},
      {"9007199254740992 1 1", true},
      {"0.000000000000000001 0 0", true},  // 19 digits
      {"9007199254740993 1 1", false},  // beyond 2^53
      {"12345678901234567890 1 1", false},  // 20 digits
      {"1e3 2 3", false},
      {"1 2 nan", false},
      {"1 2 NaN", false},
      {"1 2", false},
      {"1 2 3 4", false},
      {"1 2 3x", false},
      {"1 2.5.5", false},  // two fields, not three
      {"1-2 3", false},
      {"1 2 .", false},
      {"1 2 -", false},
      {"1 -- 3", false},
      {"1,5 2 3", false},  // a decimal comma only where the layout has one
      {"1;2;3", false},
      {"", false},
      {"1 2 0x10", false},
      {"1 2 inf", false},
  };
  for (const auto& c : kCases) {
    for (bool decimalComma : {false, true}) {
      SCOPED_TRACE(std::string(c.line) + (decimalComma ? ", decimal comma" : ""));
      std::vector<std::string_view> fields;
      SplitFields(c.line, Separator::kBlanks, &fields);
      double expected[3] = {0, 0, 0};
      // The reference reading needs exactly three blank-separated fields, each accepted by
      // ParseGridNumber.
      bool parsed = fields.size() == 3;
      for (size_t f = 0; parsed && f < 3; ++f) {
        parsed = ParseGridNumber(fields[f], decimalComma, &expected[f]);
      }
      // Preset to 7 each, so a sum of 21 shows that a refused line wrote none of the three.
      double numbers[3] = {7, 7, 7};
      const bool taken = ReadThreePlainNumbers(c.line, decimalComma, numbers);
      // "1,5 2 3" is the one case whose answer changes with the mode: in comma mode it is taken
      // and read as 1.5, 2, 3.
      const bool commaTaken = decimalComma && std::string(c.line) == "1,5 2 3";
      EXPECT_EQ(taken, c.taken || commaTaken);
      if (taken) {
        // Whenever the fast reader takes a line, the reference must accept it too. The converse is
        // not required: "1e3 2 3" parses but is not taken.
        ASSERT_TRUE(parsed);
        for (int f = 0; f < 3; ++f) {
          EXPECT_TRUE(SameBits(numbers[f], expected[f]))
              << f << ": " << numbers[f] << " expected " << expected[f];
        }
      } else {
        EXPECT_EQ(numbers[0] + numbers[1] + numbers[2], 21) << "nothing set";
      }
    }
  }
}

TEST(SplitFields, EachSeparator) {
  static const struct {
    const char* line;
    Separator separator;
    std::vector<std::string_view> fields;
  } kCases[] = {
      {"1 2 3", Separator::kBlanks, {"1", "2", "3"}},
      {"  1 \t 2\t\t3  \r", Separator::kBlanks, {"1", "2", "3"}},
      {"1,2,3", Separator::kComma, {"1", "2", "3"}},
      {" 1 , 2,3 ", Separator::kComma, {"1", "2", "3"}},
      {"1,,3,", Separator::kComma, {"1", "", "3", ""}},
      {"0,5;1;100", Separator::kSemicolon, {"0,5", "1", "100"}},
      {"1 2", Separator::kSemicolon, {"1 2"}},
      {"   ", Separator::kComma, {}},
      {"", Separator::kBlanks, {}},
  };
  // One vector is reused for every case, so SplitFields must replace the earlier fields rather
  // than append to them.
  std::vector<std::string_view> fields;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    SplitFields(c.line, c.separator, &fields);
    EXPECT_EQ(fields, c.fields);
  }
}

// The cases show that a semicolon separator turns on the decimal comma even without a comma in the
// line ("1;2;3"). Five fields mean three channels, while four or six do not. A non-number after
// the third field is allowed only when the fields before it stop at four. A NaN or an overflowing
// first field is refused.
TEST(DetectLayout, SeparatorFromTheFirstDataLine) {
  static const struct {
    const char* line;
    bool ok;
    Separator separator;
    bool decimalComma;
    int fieldCount;
    bool threeChannel;
  } kCases[] = {
      {"1 2 3", true, Separator::kBlanks, false, 3, false},
      {"440690.000\t3751320.000\t107", true, Separator::kBlanks, false, 3, false},
      {"1,2,3", true, Separator::kComma, false, 3, false},
      {"1.5, 2.5, -3", true, Separator::kComma, false, 3, false},
      {"1;2;3", true, Separator::kSemicolon, true, 3, false},
      {"0,5;1;100", true, Separator::kSemicolon, true, 3, false},
      {"0.5 ; 1 ; 1e2", true, Separator::kSemicolon, true, 3, false},
      {"0,5 1,5 100", true, Separator::kBlanks, true, 3, false},
      {"1 2 nan", true, Separator::kBlanks, false, 3, false},
      {"1 2 3 4", true, Separator::kBlanks, false, 4, false},
      {"1 2 3 forest", true, Separator::kBlanks, false, 4, false},
      {"1 2 255 128 0", true, Separator::kBlanks, false, 5, true},
      {"1,2,255,128,0", true, Separator::kComma, false, 5, true},
      {"1 2 3 4 5 6", true, Separator::kBlanks, false, 6, false},
      {"1 2", false, Separator::kBlanks, false, 0, false},
      {"x y z", false, Separator::kBlanks, false, 0, false},
      {"nan 2 3", false, Separator::kBlanks, false, 0, false},
      {"1 2 abc", false, Separator::kBlanks, false, 0, false},
      {"1 2 3 4 x", false, Separator::kBlanks, false, 0, false},
      {"1,2,3;4", false, Separator::kBlanks, false, 0, false},
      {"1e999 2 3", false, Separator::kBlanks, false, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // A fresh layout for each case, so nothing carries over from the case before.
    TextLayout layout;
    ASSERT_EQ(DetectLayout(c.line, &layout), c.ok);
    // The layout's contents are not checked after a refusal.
    if (!c.ok) continue;
    EXPECT_EQ(layout.separator, c.separator);
    EXPECT_EQ(layout.decimalComma, c.decimalComma);
    EXPECT_EQ(layout.fieldCount, c.fieldCount);
    EXPECT_EQ(layout.threeChannel, c.threeChannel);
    // Without a header, x is field 0, y is field 1 and the value is field 2.
    EXPECT_EQ(layout.xField, 0);
    EXPECT_EQ(layout.yField, 1);
    EXPECT_EQ(layout.valueFields[0], 2);
  }
}

// Each header is applied to a layout first detected from its data line. A header with another
// separator, fewer names than fields, or no x/y pair known leaves the detected columns as they
// were.
TEST(ApplyHeader, NamesPickTheColumns) {
  static const struct {
    const char* header;
    const char* data;
    int x, y;
    std::vector<int> values;  // one value, or red, green and blue
    const char* why;
  } kCases[] = {
      {"x y z", "1 2 3", 0, 1, {2}, "in order"},
      {"Y X Z", "1 2 3", 1, 0, {2}, "y first"},
      {"z x y", "1 2 3", 1, 2, {0}, "the value first"},
      {"lat;lon;value", "1;2;3", 1, 0, {2}, "lon/lat, semicolons"},
      {"\"X\",\"Y\",\"Z\"", "1,2,3", 0, 1, {2}, "quoted names"},
      {"Easting\tNorthing\tElevation", "1\t2\t3", 0, 1, {2}, "easting/northing"},
      {"LONGITUDE LATITUDE DEPTH", "1 2 3", 0, 1, {2}, "in capitals"},
      {"x y band1", "1 2 3", 0, 1, {2}, "an unknown value name: the other column"},
      {"id x y z", "7 1 2 3", 1, 2, {3}, "a column before"},
      {"x y z extra", "1 2 3 4", 0, 1, {2}, "a column after"},
      {"x y red green blue", "1 2 3 4 5", 0, 1, {2, 3, 4}, "colours"},
      {"blue green red y x", "1 2 3 4 5", 4, 3, {2, 1, 0}, "colours reversed"},
      {"x y a b c", "1 2 3 4 5", 0, 1, {2, 3, 4}, "five columns, no value names"},
      {"x y z a b", "1 2 3 4 5", 0, 1, {2}, "a value named among five"},
      {"a b c", "1 2 3", 0, 1, {2}, "no names known: as without a header"},
      {"x z value", "1 2 3", 0, 1, {2}, "no y: as without a header"},
      {"x y", "1 2 3", 0, 1, {2}, "fewer names than fields: ignored"},
      {"x,y,z", "1 2 3", 0, 1, {2}, "another separator: ignored"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TextLayout layout;
    ASSERT_TRUE(DetectLayout(c.data, &layout));
    ApplyHeader(c.header, &layout);
    EXPECT_EQ(layout.xField, c.x);
    EXPECT_EQ(layout.yField, c.y);
    // Three channels exactly when three value columns are expected, whether named red/green/blue
    // or five unnamed columns.
    EXPECT_EQ(layout.threeChannel, c.values.size() == 3);
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(layout.valueFields[i], c.values[i]) << "value " << i;
    }
  }
}

// A column chosen by a header name, found as the layout finds the names it
// knows.
TEST(FindHeaderColumn, NamesInAnyCaseQuotedOrNot) {
  // Names are double- or single-quoted or bare, differ in case, appear twice ("z1", "Z1"), or
  // carry blanks inside quotes.
  const std::vector<std::string_view> header = {
      "id", "\"X\"", "'y'", "z1", "Z1", "\" depth \""};
  EXPECT_EQ(FindHeaderColumn(header, "x"), 1);
  EXPECT_EQ(FindHeaderColumn(header, "Y"), 2);
  EXPECT_EQ(FindHeaderColumn(header, "z1"), 3) << "the first of two";
  EXPECT_EQ(FindHeaderColumn(header, "DEPTH"), 5) << "blanks in the quotes";
  // The whole name must match, so "z" does not find "z1". Both a missing name and an empty header
  // give -1.
  EXPECT_EQ(FindHeaderColumn(header, "z"), -1);
  EXPECT_EQ(FindHeaderColumn({}, "x"), -1);
}

}  // namespace
}  // namespace plotmere
