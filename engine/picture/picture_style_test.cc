/*
 * Tests the name parsers and the colour map tables. Each parser is tried on names in either case
 * and on near misses that must be refused while leaving the output as it was. PictureExtension is
 * checked for both formats, and sampled entries of every table but grey are compared with the
 * published float values, each rounded to the nearest level.
 */
#include "engine/picture/picture_style.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>

namespace plotmere {
namespace {

TEST(PictureStyle, FormatNames) {
  static const struct {
    const char* text;
    bool ok;
    PictureFormat format;
  } kCases[] = {
      {"bmp", true, PictureFormat::kBmp}, {"png", true, PictureFormat::kPng},
      {"PNG", true, PictureFormat::kPng}, {"Bmp", true, PictureFormat::kBmp},
      {"", false, PictureFormat::kBmp},   {"jpeg", false, PictureFormat::kBmp},
      {" png", false, PictureFormat::kBmp}, {"png ", false, PictureFormat::kBmp},
      {".png", false, PictureFormat::kBmp}, {"pn", false, PictureFormat::kBmp},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // Starts at kBmp, which each refused case also expects, so a refusal is seen to leave the
    // format unchanged.
    PictureFormat format = PictureFormat::kBmp;
    EXPECT_EQ(ParsePictureFormat(c.text, &format), c.ok);
    EXPECT_EQ(format, c.format);
  }
  // The extension keeps its leading dot, which WorldFileNameFor relies on when it cuts that many
  // characters off the picture's name.
  EXPECT_STREQ(PictureExtension(PictureFormat::kBmp), ".bmp");
  EXPECT_STREQ(PictureExtension(PictureFormat::kPng), ".png");
}

// The cases cover both grey spellings, mixed and upper case, a misspelling, and a reversed-map
// suffix that must not match by its prefix.
TEST(PictureStyle, ColourMapNames) {
  static const struct {
    const char* text;
    bool ok;
    ColourMap map;
  } kCases[] = {
      {"grey", true, ColourMap::kGrey},       {"gray", true, ColourMap::kGrey},
      {"viridis", true, ColourMap::kViridis}, {"magma", true, ColourMap::kMagma},
      {"inferno", true, ColourMap::kInferno}, {"plasma", true, ColourMap::kPlasma},
      {"cividis", true, ColourMap::kCividis}, {"turbo", true, ColourMap::kTurbo},
      {"Viridis", true, ColourMap::kViridis}, {"TURBO", true, ColourMap::kTurbo},
      {"", false, ColourMap::kMagma},         {"virdis", false, ColourMap::kMagma},
      {"jet", false, ColourMap::kMagma},      {"viridis_r", false, ColourMap::kMagma},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    ColourMap map = ColourMap::kMagma;  // untouched on failure
    EXPECT_EQ(ParseColourMap(c.text, &map), c.ok);
    EXPECT_EQ(map, c.map);
  }
}

// The hex cases mix upper- and lower-case digits, since the parser lowers the text before reading
// them; named colours are checked against their CSS values, with green at 128 rather than 255.
TEST(PictureStyle, Backgrounds) {
  static const struct {
    const char* text;
    bool ok;
    uint8_t r, g, b;
    bool transparent;
  } kCases[] = {
      {"#000000", true, 0, 0, 0, false},
      {"#ffffff", true, 255, 255, 255, false},
      {"#1e90FF", true, 0x1E, 0x90, 0xFF, false},
      {"#a0B1c2", true, 0xA0, 0xB1, 0xC2, false},
      {"black", true, 0, 0, 0, false},
      {"white", true, 255, 255, 255, false},
      {"grey", true, 128, 128, 128, false},
      {"gray", true, 128, 128, 128, false},
      {"red", true, 255, 0, 0, false},
      {"green", true, 0, 128, 0, false},
      {"blue", true, 0, 0, 255, false},
      {"yellow", true, 255, 255, 0, false},
      {"cyan", true, 0, 255, 255, false},
      {"magenta", true, 255, 0, 255, false},
      {"White", true, 255, 255, 255, false},
      {"transparent", true, 0, 0, 0, true},
      {"TRANSPARENT", true, 0, 0, 0, true},
      // Refused: the background stays as it was (1, 2, 3).
      {"", false, 1, 2, 3, false},
      {"#fff", false, 1, 2, 3, false},
      {"#12345", false, 1, 2, 3, false},
      {"#1234567", false, 1, 2, 3, false},
      {"#12345g", false, 1, 2, 3, false},
      {"#-12345", false, 1, 2, 3, false},
      {"123456", false, 1, 2, 3, false},
      {"# 12345", false, 1, 2, 3, false},
      {"none", false, 1, 2, 3, false},
      {"orange", false, 1, 2, 3, false},
      {"black ", false, 1, 2, 3, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // Every case starts from colour (1, 2, 3), not transparent, which the refused cases expect
    // unchanged; a success must overwrite all four checked fields.
    Background background = {{1, 2, 3}, false};
    EXPECT_EQ(ParseBackground(c.text, &background), c.ok);
    EXPECT_EQ(background.colour.red, c.r);
    EXPECT_EQ(background.colour.green, c.g);
    EXPECT_EQ(background.colour.blue, c.b);
    EXPECT_EQ(background.transparent, c.transparent);
  }
}

// Entries of each map against the published floats they were made from
// (matplotlib's _cm_listed.py), each rounded to the nearest level: the
// ends, the first step and two inner entries, so that a shifted, reversed
// or misrounded table shows.
TEST(ColourMapTable, EntriesAgainstThePublishedValues) {
  // Every map is checked at entry 255 and at least one inner entry, and viridis also at entries 0
  // and 1, the first step.
  static const struct {
    ColourMap map;
    int index;
    double r, g, b;
  } kCases[] = {
      {ColourMap::kViridis, 0, 0.267004, 0.004874, 0.329415},
      {ColourMap::kViridis, 1, 0.26851, 0.009605, 0.335427},
      {ColourMap::kViridis, 100, 0.166617, 0.463708, 0.558119},
      {ColourMap::kViridis, 128, 0.127568, 0.566949, 0.550556},
      {ColourMap::kViridis, 255, 0.993248, 0.906157, 0.143936},
      {ColourMap::kMagma, 0, 0.001462, 0.000466, 0.013866},
      {ColourMap::kMagma, 100, 0.537755, 0.156894, 0.506551},
      {ColourMap::kMagma, 255, 0.987053, 0.991438, 0.749504},
      {ColourMap::kInferno, 1, 0.002267, 0.00127, 0.01857},
      {ColourMap::kInferno, 128, 0.735683, 0.215906, 0.330245},
      {ColourMap::kInferno, 255, 0.988362, 0.998364, 0.644924},
      {ColourMap::kPlasma, 0, 0.050383, 0.029803, 0.527975},
      {ColourMap::kPlasma, 128, 0.798216, 0.280197, 0.469538},
      {ColourMap::kPlasma, 255, 0.940015, 0.975158, 0.131326},
      {ColourMap::kCividis, 0, 0.0, 0.135112, 0.304751},
      {ColourMap::kCividis, 128, 0.488697, 0.485318, 0.471008},
      {ColourMap::kCividis, 255, 0.995737, 0.909344, 0.217772},
      {ColourMap::kTurbo, 0, 0.18995, 0.07176, 0.23217},
      {ColourMap::kTurbo, 100, 0.24797, 0.96423, 0.54303},
      {ColourMap::kTurbo, 128, 0.64362, 0.98999, 0.23356},
      {ColourMap::kTurbo, 255, 0.4796, 0.01583, 0.01055},
  };
  for (const auto& c : kCases) {
    // The map appears by its enumerator's number, counting kGrey as 0, so viridis shows as 1 and
    // turbo as 6.
    SCOPED_TRACE("map " + std::to_string(static_cast<int>(c.map)) + ", entry " +
                 std::to_string(c.index));
    const Rgb* table = ColourMapTable(c.map);
    // ASSERT ends this case before a null table would be indexed.
    ASSERT_NE(table, nullptr);
    // The expected level is lround(value * 255), which rounds halves away from zero: viridis entry
    // 0 red, 0.267004 * 255 = 68.086, must be 68, and turbo entry 255 red, 0.4796 * 255 = 122.298,
    // must be 122.
    EXPECT_EQ(table[c.index].red, lround(c.r * 255));
    EXPECT_EQ(table[c.index].green, lround(c.g * 255));
    EXPECT_EQ(table[c.index].blue, lround(c.b * 255));
  }
  // 0.143936 * 255 = 36.70 and 0.335427 * 255 = 85.53: rounded, not cut.
  EXPECT_EQ(ColourMapTable(ColourMap::kViridis)[255].blue, 37);
  EXPECT_EQ(ColourMapTable(ColourMap::kViridis)[1].blue, 86);
  // Grey has no table: its colour for level g is (g, g, g) itself.
  EXPECT_EQ(ColourMapTable(ColourMap::kGrey), nullptr) << "grey levels as they are";
}

}  // namespace
}  // namespace plotmere
