// The names of formats, colour maps and backgrounds. The maps' tables are in
// colour_maps.cc, which a script writes.
#include "engine/picture/picture_style.h"

namespace plotmere {

namespace {

// `text` in ASCII lower case; other bytes as they are, so that no locale
// plays a part.
std::string Lower(const std::string& text) {
  // Works on a copy and changes only 'A' to 'Z', so bytes of a multi-byte text and any letter
  // outside ASCII pass through unchanged and can never match one of the ASCII names.
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Returns -1 for any character that is not a hexadecimal digit, which ParseBackground treats as a
// refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColour {
  const char* name;
  Rgb colour;
};

// CSS's values for these names.
constexpr NamedColour kNamedColours[] = {
    {"black", {0x00, 0x00, 0x00}},   {"white", {0xFF, 0xFF, 0xFF}},
    {"grey", {0x80, 0x80, 0x80}},    {"gray", {0x80, 0x80, 0x80}},
    {"red", {0xFF, 0x00, 0x00}},     {"green", {0x00, 0x80, 0x00}},
    {"blue", {0x00, 0x00, 0xFF}},    {"yellow", {0xFF, 0xFF, 0x00}},
    {"cyan", {0x00, 0xFF, 0xFF}},    {"magenta", {0xFF, 0x00, 0xFF}},
};

struct NamedMap {
  const char* name;
  ColourMap map;
};

// Searched in order by exact match after lowering; both spellings lead to kGrey.
constexpr NamedMap kNamedMaps[] = {
    {"grey", ColourMap::kGrey},       {"gray", ColourMap::kGrey},
    {"viridis", ColourMap::kViridis}, {"magma", ColourMap::kMagma},
    {"inferno", ColourMap::kInferno}, {"plasma", ColourMap::kPlasma},
    {"cividis", ColourMap::kCividis}, {"turbo", ColourMap::kTurbo},
};

}  // namespace

// Every format other than kPng gets ".bmp".
const char* PictureExtension(PictureFormat format) {
  return format == PictureFormat::kPng ? ".png" : ".bmp";
}

bool ParsePictureFormat(const std::string& text, PictureFormat* format) {
  const std::string name = Lower(text);
  // The whole lowered text must equal the name: nothing is trimmed and no leading dot is allowed,
  // so " png" and ".png" are refused.
  if (name == "bmp") {
    *format = PictureFormat::kBmp;
  } else if (name == "png") {
    *format = PictureFormat::kPng;
  } else {
    return false;
  }
  return true;
}

bool ParseColourMap(const std::string& text, ColourMap* map) {
  const std::string name = Lower(text);
  for (const NamedMap& m : kNamedMaps) {
    if (name == m.name) {
      *map = m.map;
      return true;
    }
  }
  return false;
}

bool ParseBackground(const std::string& text, Background* background) {
  const std::string name = Lower(text);
  // Checked before the colour names; a transparent background keeps black as its colour.
  if (name == "transparent") {
    *background = Background{{0, 0, 0}, true};
    return true;
  }
  // Exactly a '#' and six digits; "#fff" and "#1234567" fail here on length and then match no name
  // either.
  if (name.size() == 7 && name[0] == '#') {
    uint8_t channels[3];
    for (size_t i = 0; i < 3; ++i) {
      const int high = HexDigit(name[1 + 2 * i]);
      const int low = HexDigit(name[2 + 2 * i]);
      // Returns before *background is written, so a bad digit anywhere leaves it untouched.
      if (high < 0 || low < 0) return false;
      // Digits are read in pairs at positions 1-2, 3-4 and 5-6: for "#1e90ff", i = 0 reads '1' and
      // 'e', giving 1 * 16 + 14 = 30 (0x1E).
      channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    *background = Background{{channels[0], channels[1], channels[2]}, false};
    return true;
  }
  for (const NamedColour& c : kNamedColours) {
    if (name == c.name) {
      *background = Background{c.colour, false};
      return true;
    }
  }
  return false;
}

}  // namespace plotmere
