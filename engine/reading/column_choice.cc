// The columns chosen for grid text, and the first data line under them.
#include "engine/reading/column_choice.h"

#include <math.h>

#include <vector>

#include "engine/reading/grid_text_layout.h"

namespace plotmere {

namespace {

// The 0-based field of each chosen column with `separator`, names found in
// `header`. Returns kFound, or kNameNotFound with *bad.
ChosenLayout FieldsOfColumns(std::string_view header, Separator separator,
                             const ColumnChoice& choice, int fields[5],
                             int* bad) {
  // With no header the names stay empty, so any column chosen by name fails with kNameNotFound, as
  // the test "names without a header" expects.
  std::vector<std::string_view> names;
  if (!header.empty()) SplitFields(header, separator, &names);
  for (int c = 0; c < choice.count; ++c) {
    // A field number wins over a name; numbers are 1-based in the choice, so "4" becomes field 3.
    if (choice.numbers[c] > 0) {
      fields[c] = choice.numbers[c] - 1;
      continue;
    }
    fields[c] = FindHeaderColumn(names, choice.name(c));
    // Stops at the first unmatched column, so *bad is the lowest failing index.
    if (fields[c] < 0) {
      *bad = c;
      return ChosenLayout::kNameNotFound;
    }
  }
  return ChosenLayout::kFound;
}

// How `line` fares under one candidate separator.
ChosenLayout TryCandidate(std::string_view line, std::string_view header,
                          const ColumnChoice& choice,
                          const FieldReading& candidate, TextLayout* layout,
                          int* bad) {
  std::vector<std::string_view> values;
  SplitFields(line, candidate.separator, &values);
  int fields[5];
  // The header is split with the candidate's separator, the same as the line. A header written
  // with ';' is therefore matched only when the line is tried under ';'.
  const ChosenLayout named =
      FieldsOfColumns(header, candidate.separator, choice, fields, bad);
  if (named != ChosenLayout::kFound) return named;
  // Every field index is checked against the line before any is parsed. A line that is too short
  // thus reports kBeyondLine, even when an earlier field is no number.
  for (int c = 0; c < choice.count; ++c) {
    if (fields[c] >= static_cast<int>(values.size())) {
      *bad = c;
      return ChosenLayout::kBeyondLine;
    }
  }
  for (int c = 0; c < choice.count; ++c) {
    double v = 0;
    // Only x and y (c 0 and 1) must be finite; a value or colour field may parse to nan and the
    // line is still a data line.
    if (!ParseGridNumber(values[static_cast<size_t>(fields[c])],
                         candidate.decimalComma, &v) ||
        (c < 2 && !isfinite(v))) {
      *bad = c;
      return ChosenLayout::kNotNumbers;
    }
  }
  *layout = TextLayout();
  layout->separator = candidate.separator;
  layout->decimalComma = candidate.decimalComma;
  layout->fieldCount = static_cast<int>(values.size());
  layout->xField = fields[0];
  layout->yField = fields[1];
  layout->threeChannel = choice.count == 5;
  // Columns 2 to 4 go to valueFields 0 to 2. With "d,c,a" over "a b c d" the fields are 3, 2 and
  // 0, so valueFields[0] is 0.
  for (int c = 2; c < choice.count; ++c) layout->valueFields[c - 2] = fields[c];
  return ChosenLayout::kFound;
}

}  // namespace

std::string ColumnChoice::Spelling(int column) const {
  return numbers[column] > 0 ? std::to_string(numbers[column]) : name(column);
}

bool ParseColumnChoice(const std::string& text, ColumnChoice* choice) {
  ColumnChoice parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    if (item.empty() || parsed.count == 5) return false;
    const bool digits =
        item.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
      if (item.size() > 9) return false;
      const int n = std::stoi(item);
      if (n < 1) return false;
      parsed.numbers[parsed.count] = n;
    } else {
      if (item.find_first_of(" \t") != std::string::npos) return false;
      parsed.names[static_cast<size_t>(parsed.count)] = item;
    }
    ++parsed.count;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parsed.count != 3 && parsed.count != 5) return false;
  *choice = parsed;
  return true;
}

ChosenLayout DetectChosenLayout(std::string_view line, std::string_view header,
                                const ColumnChoice& choice, TextLayout* layout,
                                int* badColumn) {
  // kNotNumbers stays the answer when no separator splits the line into two or more fields;
  // *badColumn is then set to 0.
  ChosenLayout why = ChosenLayout::kNotNumbers;
  bool told = false;
  // The first candidate in kFieldReadings order that succeeds decides the layout. That order
  // matters when a line splits under several separators.
  for (const FieldReading& candidate : kFieldReadings) {
    int bad = 0;
    const ChosenLayout result =
        TryCandidate(line, header, choice, candidate, layout, &bad);
    if (result == ChosenLayout::kFound) return result;
    // Why, from the first separator that splits the line at all.
    std::vector<std::string_view> values;
    // The line is split again here because TryCandidate keeps its fields to itself.
    SplitFields(line, candidate.separator, &values);
    // Only the first separator that splits the line gives the reason; failures under later
    // separators do not overwrite it.
    if (!told && values.size() >= 2) {
      why = result;
      *badColumn = bad;
      told = true;
    }
  }
  if (!told) *badColumn = 0;
  return why;
}

bool HeaderNamesAny(std::string_view header, const ColumnChoice& choice) {
  std::vector<std::string_view> names;
  for (const FieldReading& reading : kFieldReadings) {
    SplitFields(header, reading.separator, &names);
    // Only columns chosen by name count, so a choice made of numbers alone gives false for any
    // header.
    for (int c = 0; c < choice.count; ++c) {
      if (choice.numbers[c] == 0 &&
          FindHeaderColumn(names, choice.name(c)) >= 0) {
        return true;
      }
    }
  }
  return false;
}

int ColumnBeyond(const TextLayout& layout, size_t fieldCount) {
  const int fields[5] = {layout.xField, layout.yField, layout.valueFields[0],
                         layout.valueFields[1], layout.valueFields[2]};
  // For a 3-column layout only x, y and the first value are compared; valueFields[1] and [2] are
  // read but never tested.
  const int count = layout.threeChannel ? 5 : 3;
  for (int c = 0; c < count; ++c) {
    // Example: fields 1, 2 and 3 and a line of 3 fields give 2, the value column.
    if (static_cast<size_t>(fields[c]) >= fieldCount) return c;
  }
  return -1;
}

}  // namespace plotmere
