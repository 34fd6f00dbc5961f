// The batch's memory work on a second core. The first write to each fresh
// page of the sample arrays and of a picture's planes costs a page fault,
// and on some machines the faults cost more than the parsing. A helper
// thread makes those pages present ahead of the thread that writes them
// (platform/memory.h: without touching a byte of them), so that the reader
// and the fill find them ready:
//  - the arrays a little ahead of the reader, in step with it: never more
//    than a window beyond the records read, nor beyond the most records the
//    rest of the file can hold;
//  - a picture's planes from their end backwards, while the fill writes
//    them from the start.
// Nothing here changes a result, and nobody ever waits for the helper but
// for the one chunk it may be on when a picture is done with. Where the
// system cannot populate pages, or has one core, there is no helper and
// every call does nothing; so too where the thread cannot be started (no
// memory for its stack): the batch goes on without it.
#ifndef PLOTMERE_ENGINE_BATCH_PAGE_PREPARER_H_
#define PLOTMERE_ENGINE_BATCH_PAGE_PREPARER_H_

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/reading/data_file.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

class PagePreparer : public ReadObserver {
 public:
  /// Records a reading may get ahead of the reader: 4 MiB of single-value
  /// arrays, 2.75 MiB of three-channel ones.
  static constexpr int64_t kWindow = int64_t{1} << 18;

  /// Starts the helper thread when the system can populate pages and has a
  /// second core. Never throws: a thread that cannot start means no helper.
  PagePreparer();
  /// Stops the helper and waits for it.
  ~PagePreparer() override;
  PagePreparer(const PagePreparer&) = delete;
  PagePreparer& operator=(const PagePreparer&) = delete;

  /// Whether a helper thread runs.
  bool active() const { return thread_.joinable(); }

  /// `set` (its mode chosen) is about to be read from a file of `fileSize`
  /// bytes. The arrays stay allocated until the preparer is gone.
  void StartFile(const SampleSet& set, int64_t fileSize);

  /// From the reader: `records` records read from the first `bytes` bytes.
  void ReaderAt(int32_t records, int64_t bytes) override;
  /// From the strict reader: it writes no coordinates (xs, ys) until
  /// WritesCoordinatesFrom, and their pages wait until then.
  void WritesNoCoordinates() override;
  void WritesCoordinatesFrom(int32_t records) override;

  /// The file is read: its arrays need no more pages.
  void EndFile();

  /// StartFile with the size of the data at `path` (DataBytes; unknown for
  /// standard input and a gzip file); EndFile.
  void ReadingStarts(const SampleSet& set, const std::string& path) override;
  void ReadingEnds() override { EndFile(); }

  /// The three planes of `size` bytes each (one, where they are the same)
  /// are about to be filled from the start. REQUIRES: they stay allocated
  /// until EndPicture.
  void StartPicture(uint8_t* const planes[3], size_t size);

  /// The fill is done; returns once the helper has let go of the planes.
  void EndPicture();

  /// The arrays of `set` are done with for the rest of the batch (its last
  /// picture is drawn): the helper gives their pages back to the system
  /// (ReleasePages) while the picture is written, instead of the batch's
  /// thread at its end. Without a helper nothing happens. REQUIRES: nothing
  /// reads or writes the arrays afterwards; the reader is done with them.
  void ReleaseArrays(const SampleSet& set);

  /// For tests and measurements: returns once the helper has nothing left
  /// to do, and tells how many bytes of arrays and planes it made present
  /// so far.
  int64_t WaitUntilIdle();

 private:
  struct Range {
    uint8_t* address = nullptr;
    size_t size = 0;
  };
  // Under mutex_: the next ranges to populate (one, or the same part of the
  // three planes); false when there are none.
  bool NextChunk(Range ranges[3], int* count);
  // Under mutex_, the two halves of NextChunk: the next range of the
  // arrays ahead of the reader (else sets wakeAt_), and the next part of
  // the planes from their end.
  bool NextArrayChunk(Range* range);
  bool NextPlaneChunk(Range ranges[3]);
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;        // the helper waits for work
  std::condition_variable planesFree_;  // EndPicture waits for the helper
  std::condition_variable idle_;        // WaitUntilIdle waits for the helper
  bool stop_ = false;
  bool isIdle_ = false;

  // The arrays of the file being read (xs, ys, values; or xs, ys and the
  // three channels), and how many entries of each are ready:
  // their pages stay present from file to file.
  uint8_t* arrays_[5] = {};
  size_t elementSizes_[5] = {};
  int64_t prepared_[5] = {};
  int arrayCount_ = 0;
  int64_t capacity_ = 0;  // entries in each array
  bool coordinates_ = true;  // the reader writes xs and ys
  int64_t fileSize_ = 0;
  int64_t minRecordBytes_ = 6;
  int64_t readerRecords_ = 0;
  int64_t readerBytes_ = 0;
  int64_t wakeAt_ = 0;  // the reader wakes an idle helper from these records on
  bool reading_ = false;

  // The planes of the picture being filled, and how much of their end is
  // ready.
  uint8_t* planes_[3] = {};
  size_t planeSize_ = 0;
  size_t planePrepared_ = 0;
  bool filling_ = false;
  bool busyWithPlanes_ = false;

  int64_t preparedBytes_ = 0;

  // The arrays' ranges left to give back (ReleaseArrays).
  Range releases_[6];
  int releaseCount_ = 0;
  std::thread thread_;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_BATCH_PAGE_PREPARER_H_
