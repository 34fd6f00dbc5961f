// How a picture looks and what kind of file it becomes: the file format, the
// colour map through which a single-value file's grey levels are coloured,
// and the colour of the pixels that no record reached. And the names under
// which a user picks each ("png", "viridis", "#1e90ff", "transparent"), read
// the same in every locale: ASCII letters in either case.
#ifndef PLOTMERE_ENGINE_PICTURE_PICTURE_STYLE_H_
#define PLOTMERE_ENGINE_PICTURE_PICTURE_STYLE_H_

#include <stdint.h>

#include <string>

namespace plotmere {

/// The kind of picture file.
enum class PictureFormat {
  kBmp,  ///< 24-bit BMP (raster_image.h)
  kPng,  ///< 8-bit greyscale or RGB PNG, with alpha when asked (png_writer.h)
};

/// The colours of a single-value file's grey levels 0 ... 255.
enum class ColourMap {
  kGrey,  ///< level g is the grey (g, g, g)
  kViridis,
  kMagma,
  kInferno,
  kPlasma,
  kCividis,
  kTurbo,
};

/// One colour, 8 bits a channel.
struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

/// The look of the pixels that no record reached.
struct Background {
  Rgb colour = {0, 0, 0};
  /// Transparent instead of `colour` (PNG only: a BMP has no alpha).
  bool transparent = false;
};

/// ".bmp" or ".png".
const char* PictureExtension(PictureFormat format);

/// The 256 colours of `map`, indexed by grey level; null for kGrey, whose
/// colours are the levels themselves.
const Rgb* ColourMapTable(ColourMap map);

/// Reads a format name: "bmp" or "png". On success returns true and sets
/// *format. On failure (any other text) returns false, *format untouched.
bool ParsePictureFormat(const std::string& text, PictureFormat* format);

/// Reads a colour map name: "grey" (or "gray"), "viridis", "magma",
/// "inferno", "plasma", "cividis" or "turbo". On success returns true and
/// sets *map. On failure returns false, *map untouched.
bool ParseColourMap(const std::string& text, ColourMap* map);

/// Reads a background: "#rrggbb" (six hexadecimal digits), "transparent",
/// or one of the names black, white, grey (gray), red, green, blue, yellow,
/// cyan and magenta, with their values in CSS (green is #008000). On
/// success returns true and sets *background. On failure returns false,
/// *background untouched.
bool ParseBackground(const std::string& text, Background* background);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_PICTURE_STYLE_H_
