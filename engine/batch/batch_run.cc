// The batch run: reads each data file, and renders and saves its picture.
#include "engine/batch/batch_run.h"

#include <stdio.h>

#include <memory>
#include <new>
#include <string_view>
#include <thread>

#include "engine/batch/file_saving.h"
#include "engine/batch/page_preparer.h"
#include "engine/batch/world_file.h"
#include "engine/picture/png_writer.h"
#include "engine/picture/raster_fill.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/data_file.h"
#include "engine/reading/grid_text_layout.h"  // SameName
#include "platform/cores.h"
#include "platform/memory.h"

namespace plotmere {

namespace {

// The picture as it goes into its file: the format, for a PNG the colour
// type and encoding, and the enlargement.
struct PictureEncoding {
  PictureFormat format;
  PngColour pngColour;
  PngEncoding png;
  int32_t scale;
};

// A picture as a file's content, a BMP through a buffer of its own.
class PictureContent : public FileContent {
 public:
  PictureContent(const RasterImage& image, const PictureEncoding& encoding)
      : image_(image), encoding_(encoding) {}

  bool Prepare() override {
    if (encoding_.format != PictureFormat::kBmp) return true;
    bmpBuffer_.reset(new (std::nothrow) uint8_t[kBmpBufferSize]);
    return bmpBuffer_ != nullptr;
  }

  SaveResult Write(WritableFile* file, std::string* error) override {
    FileSinkContext context = {file, error};
    if (encoding_.format != PictureFormat::kPng) {
      return WriteBmp(image_, FileSink, &context, bmpBuffer_.get(),
                      encoding_.scale)
                 ? SaveResult::kSaved
                 : SaveResult::kWriteFailed;
    }
    switch (WritePng(image_, encoding_.pngColour, FileSink, &context,
                     encoding_.png, encoding_.scale)) {
      case PngStatus::kOk:
        break;
      case PngStatus::kNoMemory:
        return SaveResult::kNoMemory;
      case PngStatus::kCompressorFailed:
        *error = "zlib's deflate failed";
        return SaveResult::kWriteFailed;
      case PngStatus::kSinkRefused:
        return SaveResult::kWriteFailed;
    }
    return SaveResult::kSaved;
  }

 private:
  const RasterImage& image_;
  PictureEncoding encoding_;
  std::unique_ptr<uint8_t[]> bmpBuffer_;
};

// Whether every pixel of the picture is some grey: a single-value file
// through the grey map, on a grey or transparent background. Such a
// picture's PNG has one sample per pixel (and alpha) instead of three.
bool IsGreyPicture(const SampleSet& set, const ConvertOptions& options) {
  const Rgb& c = options.background.colour;
  return !set.threeChannel && options.colourMap == ColourMap::kGrey &&
         (options.background.transparent ||
          (c.red == c.green && c.green == c.blue));
}

// A transparent background needs an alpha plane, which only a PNG has.
bool IsTransparent(const ConvertOptions& options) {
  return options.format == PictureFormat::kPng && options.background.transparent;
}

// How the picture of `set` goes into its file under `options`.
PictureEncoding EncodingFor(const SampleSet& set, const ConvertOptions& options) {
  PictureEncoding encoding = {options.format, PngColour::kRgb, {},
                              options.scale};
  if (!set.threeChannel && options.colourMap != ColourMap::kGrey) {
    // A picture through a colour map has few colours, each repeated as a
    // whole pixel: deflate's matches find those, where row filters would
    // turn them into scattered differences. bench/png_encodings.cc on the
    // 4096 x 4096 benchmark set through viridis: 14% of the BMP's size
    // with level 1 and no filter, against 31% with the default encoding,
    // in about half the time.
    encoding.png = {PngFilter::kNone, PngStrategy::kDefault, 1};
  }
  const bool transparent = IsTransparent(options);
  if (IsGreyPicture(set, options)) {
    encoding.pngColour = transparent ? PngColour::kGreyAlpha : PngColour::kGrey;
  } else if (transparent) {
    encoding.pngColour = PngColour::kRgbAlpha;
  }
  return encoding;
}

// Lays the background under the records: a transparent one as an alpha
// plane, all transparent; any colour but black painted (the planes come
// black). The records then cover it wherever they land. Returns false when
// there is no memory for the alpha plane.
bool LayBackground(const ConvertOptions& options, RasterImage* image) {
  if (IsTransparent(options)) return AddAlphaPlane(image);
  const Rgb& c = options.background.colour;
  if (c.red != 0 || c.green != 0 || c.blue != 0) {
    PaintRaster(image, c.red, c.green, c.blue);
  }
  return true;
}

// The picture of `set`: its size, its background and its records. Null when
// there is no memory for it.
std::unique_ptr<RasterImage> DrawPicture(SampleSet* set,
                                         const ConvertOptions& options,
                                         const GreyRule& rule,
                                         PagePreparer* preparer) {
  // A picture all of greys keeps one plane for its three colours.
  std::unique_ptr<RasterImage> image = CreateRasterImage(
      set->width, set->height, IsGreyPicture(*set, options));
  if (!image) return nullptr;
  // The helper makes the planes' pages present from their end while they
  // are painted and filled from the start.
  uint8_t* const planes[3] = {image->red, image->green, image->blue};
  if (preparer != nullptr) {
    preparer->StartPicture(planes, static_cast<size_t>(image->width) *
                                       static_cast<size_t>(image->height));
  }
  const bool laid = LayBackground(options, image.get());
  if (laid && set->count >= 1) {
    FillRaster(set, image.get(), rule, ColourMapTable(options.colourMap));
  }
  if (preparer != nullptr) preparer->EndPicture();
  if (!laid) return nullptr;
  return image;
}

FailureReason ReasonOf(ReadStatus status) {
  switch (status) {
    case ReadStatus::kCannotOpen:
      return FailureReason::kCannotOpen;
    case ReadStatus::kCannotReadTwice:
      return FailureReason::kCannotReadTwice;
    case ReadStatus::kOffGrid:
      return FailureReason::kOffGrid;
    case ReadStatus::kDamaged:
      return FailureReason::kDamaged;
    case ReadStatus::kNoSuchColumn:
      return FailureReason::kNoSuchColumn;
    case ReadStatus::kOk:
    case ReadStatus::kCannotRead:
      break;
  }
  return FailureReason::kCannotRead;
}

// Reads the data file `path` into `set` the way the run's options say.
// On failure fills *failure (but for its reason) and returns the status.
ReadStatus ReadInput(const std::string& path, const ConvertOptions& options,
                     SampleSet* set, Failure* failure, ReadObserver* observer) {
  GridTextFault fault;
  const ReadStatus status =
      ReadDataFile(path, options.input, &options.columns, set,
                   &failure->systemError, &fault, observer);
  failure->line = fault.line;
  if (status == ReadStatus::kNoSuchColumn) {
    failure->column = options.columns.Spelling(fault.column);
  }
  return status;
}

}  // namespace

std::string PictureNameFor(const std::string& path) { return path + ".bmp"; }

std::string PictureNameFor(const std::string& path, const ConvertOptions& options,
                           FileSystem& fileSystem) {
  // Standard input's picture goes to standard output, or into the folder
  // as "stdin".
  const bool standardInput = path == kStandardStreamName;
  if (standardInput && options.outputFolder.empty()) return kStandardStreamName;
  std::string name;
  if (options.outputFolder.empty()) {
    name = path;
  } else {
    name = options.outputFolder;
    // A name put after the folder as it is starts a component of its own
    // only when the folder ends in a separator ("out/", "C:\\", "C:").
    if (fileSystem.FileNameOffset(name + "x") != name.size()) {
      name += fileSystem.PathSeparator();
    }
    if (standardInput) {
      name += "stdin";
    } else {
      name.append(path, fileSystem.FileNameOffset(path), std::string::npos);
    }
  }
  return name + PictureExtension(options.format);
}

GreyRule GreyRuleFor(const SampleSet& set, const ConvertOptions& options) {
  switch (options.range.kind) {
    case RangeKind::kFile:
      break;
    case RangeKind::kFixed:
      return RangeRule(options.range.low, options.range.high);
    case RangeKind::kData:
    case RangeKind::kBatch: {
      // No values at all: an empty range, whose level is 0.
      const ValueBounds bounds = FindValueBounds(set);
      return RangeRule(bounds.smallest, bounds.largest);
    }
  }
  return ShiftRule(set, options.normalize);
}

namespace {

// Whether the picture of `set` can be made; if not, shows the failure.
bool CheckSize(const SampleSet& set, const std::string& dataPath,
               const ConvertOptions& options, Prompter& prompter) {
  Failure failure{FailureReason::kTooLarge, dataPath, "", 0};
  if (set.width > kMaxPictureSide || set.height > kMaxPictureSide) {
    prompter.ShowFailure(failure);
    return false;
  }
  if (!FitsEnlarged(set.width, set.height, options.scale)) {
    failure.largestSide = kMaxEnlargedSide;
    prompter.ShowFailure(failure);
    return false;
  }
  return true;
}

// Saves the world file beside the picture `pictureName` of `set`. Returns
// false only when there was no memory for it.
bool SaveWorldFile(const SampleSet& set, const std::string& pictureName,
                   const ConvertOptions& options, FileSystem& fileSystem,
                   Prompter& prompter, BatchListener* listener) {
  const std::string name = WorldFileNameFor(pictureName, options.format);
  TextContent text(WorldFileText(PlaceOnMap(set, options.scale)));
  PictureOutcome outcome = PictureOutcome::kWritten;
  if (!SaveAsked(text, name, fileSystem, prompter, &outcome)) return false;
  if (listener != nullptr) listener->PictureDone(name, outcome);
  return true;
}

}  // namespace

namespace {
bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener, PagePreparer* preparer,
                   std::unique_ptr<SaveInFlight>* inFlight, bool lastFile);
}  // namespace

bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener, PagePreparer* preparer) {
  return RenderAndSave(set, dataPath, pictureName, options, fileSystem,
                       prompter, listener, preparer, nullptr, false);
}

namespace {

// RenderAndSave, where with `inFlight` not null, and no world file to
// follow, the picture's sync and move may be left to a thread of its own:
// then *inFlight is set and what became of the picture is not yet told.
// `lastFile`: no file of the batch follows, and the arrays go back to the
// system on the helper once the picture is drawn, while it is written.
bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener, PagePreparer* preparer,
                   std::unique_ptr<SaveInFlight>* inFlight, bool lastFile) {
  if (!CheckSize(*set, dataPath, options, prompter)) return false;
  const GreyRule rule = GreyRuleFor(*set, options);
  if (listener != nullptr) {
    listener->PictureMapped(dataPath, *set, set->width * options.scale,
                            set->height * options.scale, rule);
  }
  const std::unique_ptr<RasterImage> image =
      DrawPicture(set, options, rule, preparer);
  // Only the set's size and place on the map are wanted from here on.
  if (image && lastFile && preparer != nullptr) preparer->ReleaseArrays(*set);
  PictureOutcome outcome = PictureOutcome::kWritten;
  bool enoughMemory = false;
  if (image) {
    PictureContent content(*image, EncodingFor(*set, options));
    enoughMemory =
        SaveAsked(content, pictureName, fileSystem, prompter, &outcome,
                  options.worldFile ? nullptr : inFlight);
  }
  if (inFlight != nullptr && *inFlight) return true;  // told when settled
  if (enoughMemory && listener != nullptr) {
    listener->PictureDone(pictureName, outcome);
  }
  if (enoughMemory && options.worldFile && outcome == PictureOutcome::kWritten) {
    enoughMemory = SaveWorldFile(*set, pictureName, options, fileSystem,
                                 prompter, listener);
  }
  if (!enoughMemory) {
    prompter.ShowFailure({FailureReason::kNoMemory, dataPath, ""});
    return false;
  }
  return true;
}

// The batch's front, between the batch and the front end's prompter and
// listener: the picture of one file may still be on its way to the disk
// (its sync and move on a thread of their own) while the next file is read.
// What became of it is told as soon as that is known, and always before
// anything else is told or asked: every call through the front settles
// the picture in flight first. Only that the next file is started waits
// for it: the file is read meanwhile.
class BatchFront final : public Prompter, public BatchListener {
 public:
  BatchFront(Prompter& prompter, BatchListener* listener)
      : prompter_(prompter), listener_(listener) {}
  BatchFront(const BatchFront&) = delete;
  BatchFront& operator=(const BatchFront&) = delete;

  /// Where the next picture's save may go on in flight: null where there
  /// is only one core to use (the saves then end in turn, as they always
  /// did), or while one is in flight already.
  std::unique_ptr<SaveInFlight>* NextSlot() {
    return overlap_ && !save_ ? &save_ : nullptr;
  }
  /// After a save went into the slot: the name to tell it by.
  void InFlight(const std::string& pictureName) { pictureName_ = pictureName; }

  /// Tells what became of the picture in flight, if any, once it is known
  /// without waiting. Only on the batch's thread.
  void Poll() {
    if (save_ && save_->done()) Settle();
  }
  /// Waits for the picture in flight, if any, and tells what became of it;
  /// then that the next file started, if that was held back.
  void Settle() {
    if (save_) {
      PictureOutcome outcome = PictureOutcome::kWriteFailed;
      save_->Settle(prompter_, &outcome);
      save_.reset();
      if (listener_ != nullptr) listener_->PictureDone(pictureName_, outcome);
    }
    if (startHeld_) {
      startHeld_ = false;
      if (listener_ != nullptr) listener_->FileStarted(heldStart_);
    }
  }

  void ShowFailure(const Failure& failure) override {
    Settle();
    prompter_.ShowFailure(failure);
  }
  bool AskToReplace(const std::string& pictureName) override {
    Settle();
    return prompter_.AskToReplace(pictureName);
  }
  void FileStarted(const std::string& path) override {
    // A data file named like a picture may be the one in flight (by this
    // name or another way of writing it): it is read as it stands once
    // that is through, as when the saves came in turn.
    if (save_ && !NamedLikeThePicture(path)) {
      heldStart_ = path;
      startHeld_ = true;
      return;
    }
    Settle();
    if (listener_ != nullptr) listener_->FileStarted(path);
  }
  void FileRead(const std::string& path, const SampleSet& set) override {
    Settle();
    if (listener_ != nullptr) listener_->FileRead(path, set);
  }
  void PictureMapped(const std::string& path, const SampleSet& set,
                     int32_t width, int32_t height,
                     const GreyRule& rule) override {
    Settle();
    if (listener_ != nullptr) {
      listener_->PictureMapped(path, set, width, height, rule);
    }
  }
  void PictureDone(const std::string& pictureName,
                   PictureOutcome outcome) override {
    Settle();
    if (listener_ != nullptr) listener_->PictureDone(pictureName, outcome);
  }

 private:
  // Whether `path` ends in the extension of the picture in flight (".bmp",
  // ".png"), in any case.
  bool NamedLikeThePicture(const std::string& path) const {
    const size_t dot = pictureName_.rfind('.');
    if (dot == std::string::npos) return true;
    const std::string_view extension =
        std::string_view(pictureName_).substr(dot);
    if (path.size() < extension.size()) return false;
    return SameName(
        std::string_view(path).substr(path.size() - extension.size()),
        extension);
  }

  Prompter& prompter_;
  BatchListener* listener_;
  // With a second core the disk's part of a save overlaps the next read.
  const bool overlap_ = UsableCores() >= 2;
  std::unique_ptr<SaveInFlight> save_;
  std::string pictureName_;
  bool startHeld_ = false;
  std::string heldStart_;
};

// The reader's observer: the page preparer, and on the batch's thread a
// look at whether the picture in flight is through, to tell it early.
class PollingObserver final : public ReadObserver {
 public:
  PollingObserver(PagePreparer* preparer, BatchFront* front)
      : preparer_(preparer),
        front_(front),
        batchThread_(std::this_thread::get_id()) {}

  void ReadingStarts(const SampleSet& set, const std::string& path) override {
    preparer_->ReadingStarts(set, path);
  }
  void ReadingEnds() override { preparer_->ReadingEnds(); }
  void ReaderAt(int32_t records, int64_t bytes) override {
    preparer_->ReaderAt(records, bytes);
    if (std::this_thread::get_id() == batchThread_) front_->Poll();
  }
  void WritesNoCoordinates() override { preparer_->WritesNoCoordinates(); }
  void WritesCoordinatesFrom(int32_t records) override {
    preparer_->WritesCoordinatesFrom(records);
  }

 private:
  PagePreparer* preparer_;
  BatchFront* front_;
  std::thread::id batchThread_;
};

// Reads the data file `path` into `set` and then does `then` (which returns
// false when the batch must stop). Returns false when the batch must stop,
// after showing the failure. Memory that cannot be had on the way (the grid
// reader's buffers, a name, ...) ends the file as the no-memory failure: by
// then the temporary picture is removed and the data file closed.
// `listener`, when not null, hears that the file starts.
// `observer` follows the reading.
template <typename Then>
bool WithFileRead(const std::string& path, const ConvertOptions& options,
                  Prompter& prompter, BatchListener* listener, SampleSet* set,
                  PagePreparer* preparer, ReadObserver* observer, Then then) {
  // The failure is had before anything can run out of memory, so that
  // telling of no memory needs none of its own.
  Failure failure{FailureReason::kCannotRead, path, "", 0};
  try {
    if (listener != nullptr) listener->FileStarted(path);
    const ReadStatus status = ReadInput(path, options, set, &failure, observer);
    if (status != ReadStatus::kOk) {
      failure.reason = ReasonOf(status);
      prompter.ShowFailure(failure);
      return false;
    }
    return then();
  } catch (const std::bad_alloc&) {
    // DataFile has closed the data file on the way out, and nothing else
    // leaves one open in the set.
    preparer->EndFile();
  }
  failure.reason = FailureReason::kNoMemory;
  failure.systemError.clear();
  failure.line = 0;
  prompter.ShowFailure(failure);
  return false;
}

// Makes `arrays` ready for the file `path`: with ArraySizing::kPerFile
// allocated anew for it, else as they are. On failure shows it and returns
// false.
bool ArraysFor(const std::string& path, const ConvertOptions& options,
               Prompter& prompter, SampleArrays* arrays) {
  if (options.arraySizing != ArraySizing::kPerFile ||
      arrays->Allocate(RecordsBound(DataBytes(path)))) {
    return true;
  }
  prompter.ShowFailure({FailureReason::kNoMemory, "", ""});
  return false;
}

// A large picture is where a run's memory peaks: the read buffer's pages,
// and what the reading freed (its tables), go back to the system before it
// is made. The next file makes the buffer's pages present again, some 270
// page faults: little beside a picture of 8 MiB or more; smaller pictures
// keep them.
void ReleaseBufferBeforeLargePicture(SampleSet* set) {
  // Three planes of width x height bytes: 8 MiB or more. (The product
  // alone, at most 2^62, stays within 64 bits; the side of a grid too
  // large is INT32_MAX.)
  constexpr int64_t kLargePixels = (int64_t{8} << 20) / 3;
  if (set->blockBuffer == nullptr || set->width <= 0 || set->height <= 0 ||
      int64_t{set->width} * set->height < kLargePixels) {
    return;
  }
  ReleasePages(set->blockBuffer, kReadBlockSize + kReadBlockSlack);
  ReturnFreedMemory();
}

// Reads the data file `path` into `set` and renders and saves its picture,
// whose sync and move may go on in flight through `front` while the next
// file is read.
bool ConvertFile(const std::string& path, const ConvertOptions& options,
                 FileSystem& fileSystem, BatchFront& front, SampleSet* set,
                 PagePreparer* preparer, ReadObserver* observer,
                 bool lastFile) {
  return WithFileRead(path, options, front, &front, set, preparer, observer,
                      [&] {
    front.FileRead(path, *set);  // the last picture is told first
    ReleaseBufferBeforeLargePicture(set);
    const std::string pictureName = PictureNameFor(path, options, fileSystem);
    std::unique_ptr<SaveInFlight>* const slot = front.NextSlot();
    const bool goOn = RenderAndSave(set, path, pictureName, options, fileSystem,
                                    front, &front, preparer, slot, lastFile);
    if (slot != nullptr && *slot) front.InFlight(pictureName);
    return goOn;
  });
}

// The first pass of a batch range: reads every file and joins the bounds of
// its single values (three-channel files have colours, no values) into
// *bounds. Returns false when the batch must stop, after showing the
// failure.
bool FindBatchBounds(const std::vector<std::string>& paths,
                     const ConvertOptions& options, Prompter& prompter,
                     SampleArrays* arrays, PagePreparer* preparer,
                     ValueBounds* bounds) {
  for (const std::string& path : paths) {
    if (!ArraysFor(path, options, prompter, arrays)) return false;
    SampleSet* set = &arrays->set();
    const bool read = WithFileRead(
        path, options, prompter, nullptr, set, preparer, preparer, [&] {
          if (!set->threeChannel) *bounds = Join(*bounds, FindValueBounds(*set));
          return true;
        });
    if (!read) return false;
  }
  return true;
}

}  // namespace

bool ConvertFiles(const std::vector<std::string>& paths,
                  const ConvertOptions& options, FileSystem& fileSystem,
                  Prompter& prompter, BatchListener* listener) {
  // Before any helper thread starts: what the helpers free can then go
  // back to the system.
  ShareOneHeap();
  const bool perFile = options.arraySizing == ArraySizing::kPerFile;
  SampleArrays arrays;
  if (!perFile && !arrays.Allocate()) {
    prompter.ShowFailure({FailureReason::kNoMemory, "", ""});
    return false;
  }
  // The arrays' pages ahead of the reader, the planes' before the fill, on
  // a second core; gone before the arrays are.
  PagePreparer preparer;
  ConvertOptions run = options;
  if (options.range.kind == RangeKind::kBatch) {
    // Every file is read once for the range before the first picture, and
    // again for its picture: no file's values are kept meanwhile.
    ValueBounds bounds;
    if (!FindBatchBounds(paths, options, prompter, &arrays, &preparer,
                         &bounds)) {
      return false;
    }
    run.range = {RangeKind::kFixed, bounds.smallest, bounds.largest};
  }
  BatchFront front(prompter, listener);
  PollingObserver observer(&preparer, &front);
  for (const std::string& path : paths) {
    // Each way out tells the front end first what became of the last
    // picture: ShowFailure through the front settles it.
    if (!ArraysFor(path, options, front, &arrays)) return false;
    if (!ConvertFile(path, run, fileSystem, front, &arrays.set(), &preparer,
                     &observer, &path == &paths.back())) {
      return false;
    }
  }
  // The arrays go back to the system while the last picture's sync and
  // move run: replacing an old picture frees its blocks, which takes about
  // as long as giving back the arrays of a large file (12 ms and 20 ms for
  // 4096 x 4096). Where a helper runs, it gave back their pages already,
  // while the picture was written. It is idle by then and never touches
  // them again.
  preparer.WaitUntilIdle();
  FreeSampleArrays(&arrays.set());
  front.Settle();
  return true;
}

}  // namespace plotmere
