/*
 * Tests parsing a column choice, finding the first data line under it, and whole reads through
 * ReadDataFile. Parse cases go through Describe, which also checks that Spelling agrees with the
 * numbers and names. FirstDataLine calls DetectChosenLayout directly on one line and its header.
 * ReadChosen writes a text to a temporary file, reads it with the choice, and renders either the
 * records or the failing column and line as one string to compare.
 */
#include "engine/reading/column_choice.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "engine/reading/data_file.h"
#include "engine/reading/grid_text_layout.h"
#include "test_util.h"

namespace plotmere {
namespace {

// The choice as "n:4 name:z1 ...", or "refused".
std::string Describe(const std::string& text) {
  ColumnChoice choice;
  if (!ParseColumnChoice(text, &choice)) return "refused";
  std::string out;
  for (int c = 0; c < choice.count; ++c) {
    if (!out.empty()) out += " ";
    // A parsed column has exactly one of a number above 0 or a non-empty name, so this picks the
    // right form.
    out += choice.numbers[c] > 0 ? "n:" + std::to_string(choice.numbers[c])
                                 : "name:" + choice.name(c);
    EXPECT_EQ(choice.Spelling(c), choice.numbers[c] > 0
                                      ? std::to_string(choice.numbers[c])
                                      : choice.name(c));
  }
  return out;
}

// Refused cases cover a count other than 3 or 5, an empty item (also from a trailing comma), a 0,
// more than 9 digits and a blank inside an item. Quotes stay part of a name.
TEST(ColumnChoice, Parse) {
  static const struct {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"2,3,4", "n:2 n:3 n:4"},
      {"x,y,z1", "name:x name:y name:z1"},
      {"1,2,red,green,7", "n:1 n:2 name:red name:green n:7"},
      {"lon,2,Z", "name:lon n:2 name:Z"},
      {"\"x\",y,z", "name:\"x\" name:y name:z"},
      {"1,2", "refused"},
      {"1,2,3,4", "refused"},
      {"1,2,3,4,5,6", "refused"},
      {"1,,3", "refused"},
      {"1,2,3,", "refused"},
      {"0,1,2", "refused"},
      {"1,2,9999999999", "refused"},
      {"x, y,z", "refused"},
      {"", "refused"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Describe(c.text), c.expected) << c.text;
  }
}

// The first data line under a choice, or why a line is none.
TEST(ColumnChoice, FirstDataLine) {
  // In found cases badColumn is not compared, and in failing cases the field indices are not.
  // "P1;7;16;20,5" splits only under ';', with 20,5 read as a decimal comma.
  static const struct {
    const char* line;
    const char* header;
    const char* choice;
    ChosenLayout result;
    int xField, yField, valueField, badColumn;
    const char* why;
  } kCases[] = {
      {"1,7,16,20,0", "", "2,3,4", ChosenLayout::kFound, 1, 2, 3, -1,
       "a point list by numbers"},
      {"P1;7;16;20,5", "", "2,3,4", ChosenLayout::kFound, 1, 2, 3, -1,
       "a text id and a decimal comma"},
      {"1.0\t2.0\t10.5\t20\t30", "x\ty\tz1\tz2\tz3", "x,y,z1",
       ChosenLayout::kFound, 0, 1, 2, -1, "a table by names"},
      {"1 2 3 4", "a b c d", "d,c,a", ChosenLayout::kFound, 3, 2, 0, -1,
       "any order"},
      {"1,2,3", "", "2,3,4", ChosenLayout::kBeyondLine, 0, 0, 0, 2,
       "field 4 of three"},
      {"1,2,3", "x,y,z", "x,y,z1", ChosenLayout::kNameNotFound, 0, 0, 0, 2,
       "a name the header lacks"},
      {"1,2,3", "", "x,y,z", ChosenLayout::kNameNotFound, 0, 0, 0, 0,
       "names without a header"},
      {"a,b,c", "", "1,2,3", ChosenLayout::kNotNumbers, 0, 0, 0, 0,
       "no numbers"},
      {"1,nan,3", "", "1,2,3", ChosenLayout::kNotNumbers, 0, 0, 0, 1,
       "y must be finite"},
      {"1,2,nan", "", "1,2,3", ChosenLayout::kFound, 0, 1, 2, -1,
       "a value may be nan"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ColumnChoice choice;
    ASSERT_TRUE(ParseColumnChoice(c.choice, &choice));
    TextLayout layout;
    // Starts at -1 so that a failure leaving it unset does not pass as column 0.
    int bad = -1;
    ASSERT_EQ(DetectChosenLayout(c.line, c.header, choice, &layout, &bad),
              c.result);
    if (c.result == ChosenLayout::kFound) {
      EXPECT_EQ(layout.xField, c.xField);
      EXPECT_EQ(layout.yField, c.yField);
      EXPECT_EQ(layout.valueFields[0], c.valueField);
      // Every case here chooses three columns, so threeChannel must be false.
      EXPECT_FALSE(layout.threeChannel);
    } else {
      EXPECT_EQ(bad, c.badColumn);
    }
  }
}

// Grid text read with chosen columns: the records as "column,row=value"
// (or "column,row=r/g/b"), or the failure as "no column C at line L".
std::string ReadChosen(const std::string& text, const std::string& columns) {
  // Static, so one directory serves every call; each call rewrites the same chosen.txt.
  static testing::TempDir scratch;  // removed when the process ends
  const std::string path = scratch.Path("chosen.txt");
  testing::WriteFile(path, text);
  ColumnChoice choice;
  EXPECT_TRUE(ParseColumnChoice(columns, &choice));
  SampleSet& set = testing::SharedSampleArrays();
  std::string error;
  GridTextFault fault;
  const ReadStatus status =
      ReadDataFile(path, InputKind::kGridText, &choice, &set, &error, &fault);
  // fault.column is the chosen column index 0 to 4, turned back into the user's spelling. So
  // "1,2,4" reports "4", not the index 2.
  if (status == ReadStatus::kNoSuchColumn) {
    return "no column " + choice.Spelling(fault.column) + " at line " +
           std::to_string(fault.line);
  }
  EXPECT_EQ(status, ReadStatus::kOk);
  std::string out;
  for (int32_t i = 0; i < set.count; ++i) {
    if (!out.empty()) out += " ";
    // 64 bytes hold three ints with slashes or one %g number.
    char value[64];
    if (set.threeChannel) {
      snprintf(value, sizeof value, "%d/%d/%d", set.channels[0][i],
               set.channels[1][i], set.channels[2][i]);
    } else {
      snprintf(value, sizeof value, "%g", set.values[i]);
    }
    out += std::to_string(set.xs[i]) + "," + std::to_string(set.ys[i]) + "=" +
           value;
  }
  if (set.droppedLines > 0) {
    out += " (" + std::to_string(set.droppedLines) + " dropped from line " +
           std::to_string(set.firstDroppedLine) + ")";
  }
  return out;
}

// Line numbers are 1-based file lines. A name the header lacks is reported at the header's line,
// names without a header at the first data line, and a later short line at its own line.
TEST(ColumnChoice, ReadWithChosenColumns) {
  static const struct {
    const char* text;
    const char* choice;
    const char* expected;
    const char* why;
  } kCases[] = {
      {"1,0,0,10,7\n2,1,0,20,7\n3,0,1,30,7\n", "2,3,4", "0,0=10 1,0=20 0,1=30",
       "id x y z ...: by numbers"},
      {"P1 0 0 10\nP2 1 0 20\n", "2,3,4", "0,0=10 1,0=20",
       "a text id in the first field"},
      {"title\nx y z1 z2 z3\n0 0 1 2 3\n1 0 4 5 6\n", "x,y,z1",
       "0,0=1 1,0=4 (1 dropped from line 1)",
       "the last named line before the data is the header"},
      {"x y z1 z2 z3\n0 0 1 2 3\n1 0 4 5 6\n", "x,y,z3", "0,0=3 1,0=6",
       "another value column"},
      {"a;b;c;d;e\n0;0;1;2;3\n1;0;4;5;6\n", "a,b,e,d,c", "0,0=3/2/1 1,0=6/5/4",
       "colours by names, in any order"},
      {"0 0 1 9\n1 0 4\n", "1,2,3", "0,0=1 1,0=4",
       "lines may differ beyond the chosen fields"},
      {"0 0 1 2\n1 0 4\n", "1,2,4", "no column 4 at line 2",
       "a later line without a chosen field"},
      {"0 0 1\n1 0 4\n", "1,2,4", "no column 4 at line 1",
       "the first line without it"},
      {"x y z\n0 0 1\n", "x,y,z1", "no column z1 at line 1",
       "a name the header lacks: the header's line"},
      {"# comment\n0 0 1\n", "x,y,z", "no column x at line 2",
       "names without a header: the first data line"},
      {"id x y z extra\nP1 0 0 1 0\nP2 1 0 2 0\n", "x,y,z", "0,0=1 1,0=2",
       "text ids under the header"},
      {"id x y z extra\nP1 0 0 1 0\n", "x,y,z9", "no column z9 at line 1",
       "a header with some of the names: the next named line is data"},
      {"title\nid;x;y\nP1;0;0\n", "x,y,v", "no column v at line 2",
       "the header's separator"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadChosen(c.text, c.choice), c.expected) << c.why;
  }
}

}  // namespace
}  // namespace plotmere
