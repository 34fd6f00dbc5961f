// The world file beside a picture: six lines that place it on a map, as GIS
// programs read them beside a picture of the same name (NAME.bpw beside
// NAME.bmp, NAME.pgw beside NAME.png):
//
//   the width of a pixel in map units
//   0 (no rotation)
//   0 (no rotation)
//   minus the height of a pixel (rows go down the map)
//   x of the centre of the upper-left pixel
//   y of the centre of the upper-left pixel
//
// Grid text is placed in its own units, from the grid lines and step the
// reader found; the strict format's pixels are one unit apart, at their
// integer coordinates. Each number is written as the shortest decimal that
// reads back as the same double ("60", "-0.5", "440720", "1e-07"), with a
// point in every locale, each line ending in a line feed.
#ifndef PLOTMERE_ENGINE_BATCH_WORLD_FILE_H_
#define PLOTMERE_ENGINE_BATCH_WORLD_FILE_H_

#include <stdint.h>

#include <string>

#include "engine/picture/picture_style.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// Where a picture lies on the map.
struct WorldPlacement {
  double pixelWidth = 1;
  double pixelHeight = 1;  ///< positive; the file holds its negative
  double upperLeftX = 0;   ///< the upper-left pixel's centre
  double upperLeftY = 0;
};

/// The placement of the picture of `set` (after reading), enlarged `scale`
/// times: a pixel is 1/scale of a grid step. An axis of grid text with a
/// single line has no step of its own and takes the other axis's; with a
/// single node both are 1.
/// REQUIRES: width and height of `set` at least 1; scale >= 1.
WorldPlacement PlaceOnMap(const SampleSet& set, int32_t scale);

/// The six lines of the world file of `placement`.
std::string WorldFileText(const WorldPlacement& placement);

/// The world file's name beside the picture `pictureName`, which ends in
/// the extension of `format`: ".bpw" for ".bmp", ".pgw" for ".png".
std::string WorldFileNameFor(const std::string& pictureName,
                             PictureFormat format);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_BATCH_WORLD_FILE_H_
