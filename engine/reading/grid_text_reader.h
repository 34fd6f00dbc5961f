// The reader of grid text, for plotmere-cli --xyz: what grid exports look
// like rather than our own x,y,value lines.
//
//  - Fields are separated by blanks or tabs, by commas, or by semicolons;
//    with semicolons (or blanks) a decimal comma is read too ("0,5;1;100").
//    The separator is found from the first data line.
//  - A header line naming the columns picks which is which ("Y X Z",
//    "lon;lat;value"); otherwise they are x, y, value, or x, y, red, green,
//    blue in a line of five fields. Further columns are left alone. The user
//    may choose the columns instead (column_choice.h).
//  - Lines end at LF, CR LF or a lone CR. Blank lines and comment lines
//    (starting with "#") are skipped.
//  - Coordinates are decimal numbers on a regular grid (grid_lines.h): each
//    record goes to the pixel of its grid line, and the picture covers the
//    grid from its first line to its last, the smallest y at the bottom.
//    Where the coordinates of an axis allow a fine grid and a coarse one
//    (jitter as coarse as a thousandth of a small grid's extent), the
//    coarsest grid is taken that puts no two records on one node that the
//    finest keeps apart.
//  - A value of "nan" marks a grid node without a value: it helps to find
//    the grid, and its pixel is left as no record reaches it.
//
// The records fill the same SampleSet as the strict reader's, with xs and
// ys holding pixel columns and rows (minX = minY = 0), so that the fill, the
// size check and the writer are shared. The reader keeps no coordinates per
// record beyond that: while reading, xs and ys hold the number of the
// record's x and y among the file's distinct coordinates, which become
// columns and rows once the grid is found. Where the grid lies in the file's
// own coordinates (its first line and step on each axis) stays in the set,
// for a picture placed on a map.
#ifndef PLOTMERE_ENGINE_READING_GRID_TEXT_READER_H_
#define PLOTMERE_ENGINE_READING_GRID_TEXT_READER_H_

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/reading/column_choice.h"
#include "engine/reading/coordinate_table.h"  // kMaxDistinctCoordinates
#include "engine/reading/data_file.h"         // ReadStatus, GridTextFault
#include "engine/reading/grid_text_layout.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

struct SplitReading;  // grid_text_parts.h

/// Reads the grid text of `set->input` into the set: the records, with xs
/// and ys as columns and rows of the grid, width and height the number of
/// grid lines (minX = minY = 0), the grid's placement (gridKnown and the
/// first line and step of each axis), the value range and count as the
/// strict reader leaves them, threeChannel, and the notes (dropped lines, the
/// first of them and why, more records than the capacity). A line ends at
/// LF, CR LF or a lone CR (classic Mac OS text), and line numbers count
/// each; as ReadSamples reads its stream, a Ctrl-Z byte ends the data and a
/// UTF-8 byte-order mark at the start is skipped. Lines that are no record
/// of the layout are dropped and counted.
///
/// A grid wider or higher than kMaxPictureSide lines (or with more than
/// kMaxDistinctCoordinates distinct x or y) leaves a width or height above
/// kMaxPictureSide, which the batch's size check refuses; the records'
/// columns and rows are then not set.
///
/// REQUIRES: the arrays allocated; the per-file fields reset (ResetForFile);
/// `set->input` at its start. DataFile (data_file.h) sees to all that.
///
/// With `columns` (not null, a count of 3 or 5) the fields it names hold x,
/// y and the value or colour, on every data line, which may hold more
/// (column_choice.h); the last line before the first data line that begins
/// with a name is the header, and named lines above it are dropped.
///
/// On success returns kOk. On failure returns kCannotRead (a fault of the
/// stream); kOffGrid with fault->line the first line (1-based) of a
/// record more than kGridTolerance of a step off its grid line; or
/// kNoSuchColumn, where a chosen name is not in the header (fault->line the
/// header's line, or the first data line without a header) or a data line
/// lacks a chosen field (fault->line that line), with fault->column the
/// column of the choice.
///
/// Reads at most `capacity` records (1 ... kSampleCapacity; tests use a small
/// one to reach it with a few lines) and never more than set->capacity,
/// `blockSize` bytes at a time (0: kReadBlockSize) through the set's block
/// buffer (block_source.h), and tells `progress` (when not null) how far it has
/// come about every 64 KiB.
///
/// With `split` (not null, a path) the file is read in parts on two cores,
/// split at the first line start at or after each of split->nears, the
/// later parts through openings of split->path of their own
/// (grid_text_parts.h); the result is the same in every field. REQUIRES: then
/// `set->input` reads the file split->path from its offset 0.
ReadStatus ReadGridText(SampleSet* set, const ColumnChoice* columns,
                        GridTextFault* fault,
                        int32_t capacity = kSampleCapacity,
                        size_t blockSize = 0, ReadProgress* progress = nullptr,
                        const SplitReading* split = nullptr);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_GRID_TEXT_READER_H_
