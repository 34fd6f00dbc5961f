// What plotmere-cli tells about a data file once it is read: lines dropped,
// no records, records left unread, a colour map or value range that three
// channels ignore; and with -v what its picture maps. The page in web/ shows
// the same words beside each file.
#ifndef PLOTMERE_CLI_NOTES_H_
#define PLOTMERE_CLI_NOTES_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "engine/batch/batch_run.h"

namespace plotmere {
namespace cli {

/// The notes on the file `path` as the batch read it into `set` under
/// `options`, in the user's language, each without the program's name in
/// front; none when there is nothing to tell.
std::vector<std::string> ReadNotes(const std::string& path, const SampleSet& set,
                                   const ConvertOptions& options);

/// What -v tells of the picture of `path` about to be drawn from `set`
/// (BatchListener::PictureMapped): its size as written, the records read,
/// the smallest and largest value, and the range `rule` maps onto 0 ... 255;
/// in the user's language, without the program's name in front.
std::string MappedNote(const std::string& path, const SampleSet& set,
                       int32_t width, int32_t height, const GreyRule& rule);

}  // namespace cli
}  // namespace plotmere

#endif  // PLOTMERE_CLI_NOTES_H_
