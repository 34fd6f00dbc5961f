// What plotmere-cli tells about a data file once it is read: lines dropped,
// no records, records left unread, a colour map that three channels ignore.
// The page in web/ shows the same words beside each file.
#ifndef PLOTMERE_CLI_NOTES_H_
#define PLOTMERE_CLI_NOTES_H_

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

}  // namespace cli
}  // namespace plotmere

#endif  // PLOTMERE_CLI_NOTES_H_
