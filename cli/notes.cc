// The notes on a file read, shared by plotmere-cli and the page.
#include "cli/notes.h"

#include "cli/messages.h"
#include "platform/decimal.h"  // ShortestDecimal

namespace plotmere {
namespace cli {
namespace {

// Why the reader dropped a line, in words that follow "the first here: ".
const char* DropReasonText(DropReason reason) {
  // Each reason that can mark a dropped line has its text; kNone means nothing was dropped, so it
  // has none and falls through.
  switch (reason) {
    case DropReason::kCoordinateNotInteger:
      return _("x or y is not an integer");
    case DropReason::kCoordinateFraction:
      return _("x or y has a fraction");
    case DropReason::kCoordinateOutOfRange:
      return _("x or y is beyond the 32-bit range");
    case DropReason::kCoordinateNotNumber:
      return _("x or y is not a number");
    case DropReason::kValueNotNumber:
      return _("a value is not a number");
    case DropReason::kNoComma:
      return _("no comma after a number");
    case DropReason::kTooFewFields:
      return _("too few fields");
    case DropReason::kTooManyFields:
      return _("too many fields");
    case DropReason::kNone:
      break;
  }
  // Reached only for kNone or a value outside the enum. The result is left untranslated so that a
  // note still reads whole.
  return "?";
}

}  // namespace

// Notes are pushed in a fixed order: dropped lines, no records, records beyond capacity, then the
// two three-channel notes. A set with nothing to tell yields an empty vector.
std::vector<std::string> ReadNotes(const std::string& path,
                                   const SampleSet& set,
                                   const ConvertOptions& options) {
  std::vector<std::string> notes;
  const std::string name = DataFileName(path);
  if (set.droppedLines > 0) {
    // The count is widened once so that the same value picks the plural form and fills the %llu.
    const auto n = static_cast<unsigned long long>(set.droppedLines);
    notes.push_back(
        Format(TrPlural("%s:%lld: %llu line without a valid record skipped "
                        "(the first here: %s)",
                        "%s:%lld: %llu lines without a valid record skipped "
                        "(the first here: %s)",
                        n),
               name.c_str(), static_cast<long long>(set.firstDroppedLine), n,
               DropReasonText(set.firstDropReason)));
  }
  // A file without records still gets its picture of one black pixel,
  // but never in silence; lines that look like grid text point to --xyz.
  if (set.count == 0) {
    // The --xyz hint appears only under strict input with grid text seen. Under any other input
    // the plain note stands alone.
    notes.push_back(
        options.input == InputKind::kStrict && set.gridTextSeen
            ? Format(_("%s: no records read; the lines look like grid "
                       "text (try --xyz)"),
                     name.c_str())
            : Format(_("%s: no records read"), name.c_str()));
  }
  // kSampleCapacity fills both %d, since the cap is also how many records were kept.
  if (set.moreRecords) {
    notes.push_back(
        Format(_("%s: more than %d records; only the first %d were read"),
               name.c_str(), kSampleCapacity, kSampleCapacity));
  }
  // Grey is the map that three channels match, so only another map earns this note. A file given
  // both a map and a range gets two separate notes.
  if (set.threeChannel && options.colourMap != ColourMap::kGrey) {
    notes.push_back(
        Format(_("%s: three channels keep their own colours; the colour "
                 "map is for single values"),
               name.c_str()));
  }
  if (set.threeChannel && options.range.kind != RangeKind::kFile) {
    notes.push_back(
        Format(_("%s: three channels keep their own colours; --range is "
                 "for single values"),
               name.c_str()));
  }
  return notes;
}

std::string MappedNote(const std::string& path, const SampleSet& set,
                       int32_t width, int32_t height, const GreyRule& rule) {
  // The same widened count serves both TrPlural and %llu, as in ReadNotes.
  const auto n = static_cast<unsigned long long>(set.count);
  std::string line =
      Format(TrPlural("%s: %d x %d pixels, %llu record read",
                      "%s: %d x %d pixels, %llu records read", n),
             DataFileName(path).c_str(), width, height, n);
  const ValueBounds bounds = FindValueBounds(set);
  // Three channels have colours, not values, so no value span is told. A single-value set without
  // values (bounds.any false) gets only its size and count.
  if (set.threeChannel) {
    line += _("; three channels, each clipped to 0 ... 255");
  } else if (bounds.any) {
    // The file's own span and the rule's span are told separately because they can differ. Under a
    // fixed range, for example, values outside the rule's low and high are clipped.
    line += Format(_("; values %s ... %s; %s ... %s mapped onto 0 ... 255"),
                   ShortestDecimal(bounds.smallest).c_str(),
                   ShortestDecimal(bounds.largest).c_str(),
                   ShortestDecimal(rule.low).c_str(),
                   ShortestDecimal(rule.high).c_str());
  }
  return line;
}

}  // namespace cli
}  // namespace plotmere
