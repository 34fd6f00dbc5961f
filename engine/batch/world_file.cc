// The world file's numbers. A pixel enlarged N times is 1/N of a grid step;
// the upper-left pixel's centre lies half a small pixel inside the
// upper-left cell: (0.5 / N - 0.5) of a step from the cell's centre, which
// is exactly 0 without enlarging, so that the file then holds the grid
// lines as found.
#include "engine/batch/world_file.h"

#include "platform/decimal.h"  // ShortestDecimal

namespace plotmere {

namespace {

// The step of an axis; an axis of one line takes the other's, a single node
// 1.
double StepOr(double step, double other) {
  if (step > 0) return step;
  if (other > 0) return other;
  return 1;
}

}  // namespace

WorldPlacement PlaceOnMap(const SampleSet& set, int32_t scale) {
  double originX = set.minX, originY = set.minY;
  double stepX = 1, stepY = 1;
  if (set.gridKnown) {
    originX = set.gridOriginX;
    originY = set.gridOriginY;
    stepX = StepOr(set.gridStepX, set.gridStepY);
    stepY = StepOr(set.gridStepY, set.gridStepX);
  }
  const double n = scale;
  const double inset = 0.5 / n - 0.5;  // 0 when scale is 1
  WorldPlacement placement;
  placement.pixelWidth = stepX / n;
  placement.pixelHeight = stepY / n;
  placement.upperLeftX = originX + stepX * inset;
  const double topLine = originY + stepY * (set.height - 1);
  placement.upperLeftY = topLine - stepY * inset;
  return placement;
}

std::string WorldFileText(const WorldPlacement& placement) {
  return ShortestDecimal(placement.pixelWidth) + "\n0\n0\n" +
         ShortestDecimal(-placement.pixelHeight) + "\n" +
         ShortestDecimal(placement.upperLeftX) + "\n" +
         ShortestDecimal(placement.upperLeftY) + "\n";
}

std::string WorldFileNameFor(const std::string& pictureName,
                             PictureFormat format) {
  const std::string extension = PictureExtension(format);
  std::string name =
      pictureName.substr(0, pictureName.size() - extension.size());
  return name + (format == PictureFormat::kPng ? ".pgw" : ".bpw");
}

}  // namespace plotmere
