#include "engine/batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/picture/raster_image.h"
#include "fake_prompter.h"
#include "platform/file_system_fake.h"
#include "png_reader.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::FakePrompter;
using testing::FileExists;
using testing::ReadFile;
using testing::WriteFile;

class BatchRunTest : public ::testing::Test {
 protected:
  std::string Data(const std::string& name, const std::string& text) {
    std::string path = dir_.Path(name);
    WriteFile(path, text);
    return path;
  }

  std::string Contents(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadFile(path, &bytes)) << path;
    return bytes;
  }

  bool Convert(const std::vector<std::string>& paths, bool normalize = false,
               BatchListener* listener = nullptr) {
    ConvertOptions options;
    options.normalize = normalize;
    return ConvertFiles(paths, options, files_, prompter_, listener);
  }

  bool Convert(const std::vector<std::string>& paths, const ConvertOptions& options) {
    return ConvertFiles(paths, options, files_, prompter_);
  }

  void ExpectOneFailure(FailureReason reason, const std::string& path) {
    ASSERT_EQ(prompter_.failures.size(), 1u);
    EXPECT_EQ(prompter_.failures[0].reason, reason);
    EXPECT_EQ(prompter_.failures[0].path, path);
  }

  // The names in the test's folder, sorted.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  FakeFileSystem files_;
  FakePrompter prompter_;
};

TEST_F(BatchRunTest, EmptyListConvertsNothing) {
  EXPECT_TRUE(Convert({}));
  EXPECT_TRUE(prompter_.failures.empty());
}

TEST_F(BatchRunTest, BlanksBelongToThePath) {
  const std::string spaced = Data(" spaced .csv", "0,0,9\n");
  EXPECT_TRUE(Convert({spaced}));
  EXPECT_TRUE(FileExists(spaced + ".bmp"));
}

TEST_F(BatchRunTest, FileThatCannotBeOpenedStopsTheBatch) {
  const std::string first = Data("first.csv", "0,0,1\n");
  const std::string third = Data("third.csv", "0,0,1\n");
  const std::string missing = dir_.Path("missing.csv");
  EXPECT_FALSE(Convert({first, missing, third}));
  ExpectOneFailure(FailureReason::kCannotOpen, missing);
  EXPECT_FALSE(prompter_.failures[0].systemError.empty())
      << "the system's words for the cause";
  EXPECT_TRUE(FileExists(first + ".bmp"));
  EXPECT_FALSE(FileExists(third + ".bmp")) << "paths after the stop are untouched";
}

TEST_F(BatchRunTest, FolderNamedAsDataFileStopsTheBatch) {
  EXPECT_FALSE(Convert({dir_.path()}));
  ASSERT_EQ(prompter_.failures.size(), 1u);
  // A folder opens on some systems and fails on the first read.
  const FailureReason reason = prompter_.failures[0].reason;
  EXPECT_TRUE(reason == FailureReason::kCannotOpen ||
              reason == FailureReason::kCannotRead);
  EXPECT_EQ(prompter_.failures[0].path, dir_.path());
}

TEST_F(BatchRunTest, PictureSizeLimit) {
  static const struct {
    const char* text;
    bool made;
    const char* why;
  } kCases[] = {
      {"4095,0,1\n", true, "4096 wide is made"},
      {"0,-4095,1\n", true, "4096 high is made"},
      {"4096,0,1\n", false, "4097 wide stops"},
      {"0,4096,1\n", false, "4097 high stops"},
      {"5000,0,1\n5010,0,1\n", false, "the picture spans the origin: 5011"},
      {"2147483647,0,1\n-2147483648,0,1\n", false, "a span beyond 32 bits"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    prompter_.failures.clear();
    const std::string data = Data("size.csv", c.text);
    const std::string after = Data("after.csv", "0,0,1\n");
    std::filesystem::remove(data + ".bmp");
    std::filesystem::remove(after + ".bmp");
    EXPECT_EQ(Convert({data, after}), c.made);
    EXPECT_EQ(FileExists(data + ".bmp"), c.made);
    EXPECT_EQ(FileExists(after + ".bmp"), c.made);
    if (c.made) {
      EXPECT_TRUE(prompter_.failures.empty());
    } else {
      ExpectOneFailure(FailureReason::kTooLarge, data);
    }
  }
}

TEST_F(BatchRunTest, ExistingPictureIsReplacedOnlyOnYes) {
  const std::string a = Data("a.csv", "0,0,5\n");
  const std::string b = Data("b.csv", "0,0,6\n");
  WriteFile(a + ".bmp", "old picture");

  prompter_.answers = {false};
  EXPECT_TRUE(Convert({a, b}));
  EXPECT_EQ(prompter_.questions, std::vector<std::string>{a + ".bmp"});
  EXPECT_EQ(Contents(a + ".bmp"), "old picture") << "No keeps the file";
  EXPECT_TRUE(FileExists(b + ".bmp")) << "and the batch goes on";

  prompter_.questions.clear();
  prompter_.answers = {true, true};
  EXPECT_TRUE(Convert({a, b}));
  EXPECT_EQ(prompter_.questions.size(), 2u);
  EXPECT_EQ(Contents(a + ".bmp").size(), 30u) << "Yes replaces it";
  EXPECT_EQ(static_cast<uint8_t>(Contents(a + ".bmp")[26]), 5);
  EXPECT_TRUE(prompter_.failures.empty());
}

// A file that comes under the picture's name while the picture is written
// (another run's picture, the user's file) is never replaced unasked: the
// move fails on it, the user is asked as about any existing picture, No
// keeps it and removes the new picture's file, Yes replaces it. A picture
// that was there from the start and was replaced on Yes is moved over it.
TEST_F(BatchRunTest, FileArrivingDuringTheWriteIsReplacedOnlyOnYes) {
  const std::string a = Data("a.csv", "0,0,5\n");
  const std::string b = Data("b.csv", "0,0,6\n");
  files_.beforeMove = [&](const std::string& to) {
    if (to == a + ".bmp") WriteFile(to, "arrived meanwhile");
  };
  prompter_.answers = {false};
  EXPECT_TRUE(Convert({a, b}));
  EXPECT_EQ(prompter_.questions, std::vector<std::string>{a + ".bmp"});
  EXPECT_EQ(Contents(a + ".bmp"), "arrived meanwhile") << "No keeps it";
  EXPECT_TRUE(FileExists(b + ".bmp")) << "and the batch goes on";
  EXPECT_TRUE(prompter_.failures.empty());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.csv", "a.csv.bmp", "b.csv",
                                                 "b.csv.bmp"}))
      << "the new picture's file is gone";
  ASSERT_EQ(files_.replacings.size(), 2u);
  EXPECT_EQ(files_.replacings[0], Replacing::kNever) << "nothing was there";

  std::filesystem::remove(a + ".bmp");
  std::filesystem::remove(b + ".bmp");
  prompter_.questions.clear();
  prompter_.answers = {true};
  files_.replacings.clear();
  EXPECT_TRUE(Convert({a}));
  EXPECT_EQ(prompter_.questions.size(), 1u);
  EXPECT_EQ(Contents(a + ".bmp").size(), 30u) << "Yes replaces it";
  EXPECT_EQ(files_.replacings,
            (std::vector<Replacing>{Replacing::kNever, Replacing::kAllowed}));

  files_.beforeMove = nullptr;
  prompter_.answers = {true};
  files_.replacings.clear();
  EXPECT_TRUE(Convert({a}));
  EXPECT_EQ(files_.replacings, std::vector<Replacing>{Replacing::kAllowed})
      << "asked before the write: replaced at once";
}

// The old picture must survive every way a write can fail: the new one is
// written under a temporary name beside it, brought to the disk and moved
// over it only when complete; the temporary file never stays behind, and
// the failure names the picture with the system's words.
TEST_F(BatchRunTest, FailedWriteKeepsTheOldPictureAndGoesOn) {
  struct Case {
    std::function<void(FakeFileSystem*)> fault;
    const char* systemError;
    const char* why;
  };
  // In both formats, pictures 20 pixels wide: a BMP's header is 26 bytes,
  // a PNG's signature and IHDR 33, and either file is longer than 40.
  const Case cases[] = {
      {[](FakeFileSystem* f) { f->failCreate = "Read-only file system"; },
       "Read-only file system", "no temporary file"},
      {[](FakeFileSystem* f) { f->diskFullAfter = 10; },
       "No space left on device", "the disk fills up in the header"},
      {[](FakeFileSystem* f) { f->diskFullAfter = 28; },
       "No space left on device", "the disk fills up after 28 bytes"},
      {[](FakeFileSystem* f) { f->diskFullAfter = 40; },
       "No space left on device", "the disk fills up in the pixels"},
      {[](FakeFileSystem* f) { f->failMoves = true; }, "Permission denied",
       "the move fails"},
  };
  for (PictureFormat format : {PictureFormat::kBmp, PictureFormat::kPng}) {
    const std::string ending = PictureExtension(format);
    ConvertOptions options;
    options.format = format;
    for (const Case& c : cases) {
      SCOPED_TRACE(ending + ": " + c.why);
      const std::string a = Data("a.csv", "0,0,5\n19,0,6\n");
      const std::string b = Data("b.csv", "0,0,6\n19,0,1\n");
      WriteFile(a + ending, "old picture");
      std::filesystem::remove(b + ending);
      FakeFileSystem files;
      c.fault(&files);
      FakePrompter prompter;
      prompter.answers = {true};
      EXPECT_TRUE(ConvertFiles({a, b}, options, files, prompter));
      ASSERT_EQ(prompter.failures.size(), 2u);
      EXPECT_EQ(prompter.failures[0].reason, FailureReason::kCannotWrite);
      EXPECT_EQ(prompter.failures[0].path, a + ending);
      EXPECT_EQ(prompter.failures[0].systemError, c.systemError);
      EXPECT_EQ(Contents(a + ending), "old picture");
      EXPECT_EQ(prompter.failures[1].path, b + ending)
          << "the next file was tried too";
      for (const std::string& temporary : files.created) {
        EXPECT_FALSE(FileExists(temporary)) << "left behind: " << temporary;
      }
      EXPECT_EQ(Listing(), (std::vector<std::string>{"a.csv", "a.csv" + ending, "b.csv"}));
      std::filesystem::remove(a + ending);
    }
  }
}

// Files whose writes run out of memory (a std::bad_alloc, as a library's
// buffer would throw) once `room` bytes went in, after `whole` pictures.
class NoMemoryFileSystem : public FakeFileSystem {
 public:
  std::unique_ptr<WritableFile> CreateTemporary(const std::string& target,
                                                std::string* error) override {
    std::unique_ptr<WritableFile> file =
        FakeFileSystem::CreateTemporary(target, error);
    if (!file || room < 0 || created.size() <= whole) return file;
    return std::make_unique<File>(std::move(file), room);
  }
  /// Bytes of a picture written before memory runs out; -1: it never does.
  int64_t room = -1;
  /// Pictures written whole before that.
  size_t whole = 1;

 private:
  class File : public WritableFile {
   public:
    File(std::unique_ptr<WritableFile> real, int64_t room)
        : real_(std::move(real)), room_(room) {}
    const std::string& name() const override { return real_->name(); }
    bool Append(const void* data, size_t size, std::string* error) override {
      if (static_cast<int64_t>(size) > room_) throw std::bad_alloc();
      room_ -= static_cast<int64_t>(size);
      return real_->Append(data, size, error);
    }
    bool SyncAndClose(std::string* error) override {
      return real_->SyncAndClose(error);
    }

   private:
    std::unique_ptr<WritableFile> real_;
    int64_t room_;
  };
};

// A listener that runs out of memory when file `path` has been read, as the
// readers' buffers or a name could anywhere on a file's way.
class NoMemoryListener : public BatchListener {
 public:
  explicit NoMemoryListener(std::string path) : path_(std::move(path)) {}
  void FileRead(const std::string& path, const SampleSet&) override {
    if (path == path_) throw std::bad_alloc();
  }

 private:
  std::string path_;
};

// Memory that runs out on a file's way is the no-memory failure: it is
// told, names the file, and stops the batch; the pictures written before
// stay, and no temporary file is left behind.
TEST_F(BatchRunTest, NoMemoryOnTheWayStopsTheBatchCleanly) {
  struct Case {
    int64_t room;  // bytes written before the write runs out; -1: never
    bool listenerThrows;
    const char* why;
  };
  const Case cases[] = {
      {-1, true, "after the data file was read"},
      {0, false, "at the first byte of the picture"},
      {40, false, "in the pixels"},
  };
  for (PictureFormat format : {PictureFormat::kBmp, PictureFormat::kPng}) {
    for (InputKind input : {InputKind::kStrict, InputKind::kGridText}) {
      const std::string ending = PictureExtension(format);
      ConvertOptions options;
      options.format = format;
      options.input = input;
      for (const Case& c : cases) {
        SCOPED_TRACE(ending +
                     (input == InputKind::kGridText ? " grid text: " : ": ") +
                     c.why);
        // Pictures 20 pixels wide, longer than 40 bytes in either format.
        std::string text = "0,0,6\n19,0,1\n";
        if (input == InputKind::kGridText) {
          text.clear();
          for (int x = 0; x < 20; ++x) {
            text += std::to_string(x) + " 0 " + std::to_string(x) + "\n";
          }
        }
        const std::string a = Data("a.txt", text);
        const std::string b = Data("b.txt", text);
        const std::string d = Data("d.txt", text);
        FakePrompter prompter;
        NoMemoryFileSystem files;
        files.room = c.room;
        NoMemoryListener listener(c.listenerThrows ? b : "");
        EXPECT_FALSE(
            ConvertFiles({a, b, d}, options, files, prompter, &listener));
        ASSERT_EQ(prompter.failures.size(), 1u);
        EXPECT_EQ(prompter.failures[0].reason, FailureReason::kNoMemory);
        EXPECT_EQ(prompter.failures[0].path, b);
        EXPECT_GT(Contents(a + ending).size(), 40u)
            << "the first picture stays";
        for (const std::string& temporary : files.created) {
          EXPECT_FALSE(FileExists(temporary)) << "left behind: " << temporary;
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{
                                 "a.txt", "a.txt" + ending, "b.txt", "d.txt"}))
            << "the batch stopped at b";
        std::filesystem::remove(a + ending);
      }
    }
  }
}

TEST_F(BatchRunTest, NewPictureIsWrittenBesideItsNameThenMoved) {
  const std::string a = Data("a.csv", "0,0,5\n");
  std::filesystem::create_directory(dir_.Path("out"));
  struct Case {
    PictureFormat format;
    std::string folder;
    std::string picture;
  };
  const Case cases[] = {
      {PictureFormat::kBmp, "", a + ".bmp"},
      {PictureFormat::kPng, "", a + ".png"},
      {PictureFormat::kPng, dir_.Path("out"), dir_.Path("out") +
           files_.PathSeparator() + "a.csv.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    FakeFileSystem files;
    ConvertOptions options;
    options.format = c.format;
    options.outputFolder = c.folder;
    EXPECT_TRUE(ConvertFiles({a}, options, files, prompter_));
    ASSERT_EQ(files.created.size(), 1u);
    const std::string& temporary = files.created[0];
    // In the same folder (a move within one file system) and no longer than
    // the picture's name (wherever that fits, this fits too).
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(),
              std::filesystem::path(c.picture).parent_path());
    EXPECT_LE(temporary.size(), c.picture.size());
    ASSERT_EQ(files.moves.size(), 1u);
    EXPECT_EQ(files.moves[0].first, temporary);
    EXPECT_EQ(files.moves[0].second, c.picture);
    EXPECT_TRUE(files.removed.empty());
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.csv", "a.csv.bmp", "a.csv.png", "out"}));
  EXPECT_TRUE(FileExists(dir_.Path("out") + files_.PathSeparator() + "a.csv.png"));
}

TEST_F(BatchRunTest, FolderInTheWayOfThePicture) {
  const std::string a = Data("a.csv", "0,0,5\n");
  std::filesystem::create_directory(a + ".bmp");
  prompter_.answers = {true};
  EXPECT_TRUE(Convert({a}));
  EXPECT_EQ(prompter_.questions.size(), 1u);
  ExpectOneFailure(FailureReason::kCannotWrite, a + ".bmp");
  EXPECT_FALSE(prompter_.failures[0].systemError.empty());
  EXPECT_TRUE(std::filesystem::is_directory(a + ".bmp"));
}

// The colours of a 24-bit BMP file as plotmere writes it, rows from the
// top, red, green and blue per pixel.
std::vector<uint8_t> BmpColours(const std::string& bmp, int32_t* width,
                                int32_t* height) {
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.data());
  *width = p[18] | p[19] << 8;
  *height = p[20] | p[21] << 8;
  const size_t stride = static_cast<size_t>(BmpRowStride(*width));
  std::vector<uint8_t> out;
  for (int32_t top = 0; top < *height; ++top) {
    const uint8_t* row = p + 26 + static_cast<size_t>(*height - 1 - top) * stride;
    for (size_t c = 0; c < static_cast<size_t>(*width); ++c) {
      out.insert(out.end(), {row[3 * c + 2], row[3 * c + 1], row[3 * c]});
    }
  }
  return out;
}

TEST_F(BatchRunTest, PictureNameFollowsFormatAndFolder) {
  const char sep = files_.PathSeparator();
  const std::string s(1, sep);
  // "\x95\x5C" is a double-byte character in code page 932 whose second
  // byte is a backslash: no separator on Windows, nor anywhere else.
  const std::string kanji = "\x95\x5C";
  static const PictureFormat kBmp = PictureFormat::kBmp, kPng = PictureFormat::kPng;
  const struct {
    std::string path;
    PictureFormat format;
    std::string folder;
    std::string picture;
    const char* why;
  } kCases[] = {
      {"run1.csv", kBmp, "", "run1.csv.bmp", "the default"},
      {"run1.csv", kPng, "", "run1.csv.png", "png"},
      {"data/run1.csv", kPng, "", "data/run1.csv.png", "beside the data"},
      {"data/run1.csv", kPng, "out", "out" + s + "run1.csv.png",
       "the folder gets a separator"},
      {"data/run1.csv", kBmp, "out/", "out/run1.csv.bmp", "the folder has one"},
      {"run1.csv", kPng, "out" + s, "out" + s + "run1.csv.png",
       "the folder has the system's own"},
      {"/a/b/c.d.csv", kPng, "/x", "/x" + s + "c.d.csv.png", "only the file name"},
      {"data/run1.csv", kPng, kanji, kanji + s + "run1.csv.png",
       "a folder ending in a character's 0x5C byte"},
      {"data\\run1.csv", kPng, "out/",
       sep == '\\' ? "out/run1.csv.png" : "out/data\\run1.csv.png",
       "a backslash separates only where the system says so"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ConvertOptions options;
    options.format = c.format;
    options.outputFolder = c.folder;
    EXPECT_EQ(PictureNameFor(c.path, options, files_), c.picture);
  }
}

// Every look in both formats, on a file with gaps: the PNG decodes to the
// same colours as the BMP of the same options (black where the PNG is
// transparent), in the colour type the look needs, with alpha 0 exactly
// where no record landed.
TEST_F(BatchRunTest, LooksInBothFormats) {
  // 3 x 2; (1, 0), (0, 1) and (2, 1) have no record.
  const std::string single = Data("single.csv", "0,0,0\n2,0,255\n1,1,128\n");
  const std::string three = Data("three.csv", "0,0,255,0,0\n2,0,0,0,255\n1,1,0,255,0\n");
  const Rgb kThreeColours[3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  const int kLevels[3] = {0, 255, 128};
  // Rows from the top: which record, if any, each pixel holds.
  const int kRecordAt[6] = {-1, 2, -1, 0, -1, 1};
  const struct {
    bool threeChannel;
    ColourMap map;
    const char* background;
    uint8_t colourType;
  } kCases[] = {
      {false, ColourMap::kGrey, "black", 0},
      {false, ColourMap::kGrey, "white", 0},
      {false, ColourMap::kGrey, "#102030", 2},
      {false, ColourMap::kViridis, "black", 2},
      {false, ColourMap::kTurbo, "grey", 2},
      {false, ColourMap::kGrey, "transparent", 4},
      {false, ColourMap::kPlasma, "transparent", 6},
      {true, ColourMap::kGrey, "black", 2},
      {true, ColourMap::kViridis, "#ffffff", 2},
      {true, ColourMap::kGrey, "transparent", 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.threeChannel ? "three channels" : "single value") +
                 ", map " + std::to_string(static_cast<int>(c.map)) + ", " +
                 c.background);
    ConvertOptions options;
    options.colourMap = c.map;
    ASSERT_TRUE(ParseBackground(c.background, &options.background));
    const std::string data = c.threeChannel ? three : single;
    options.format = PictureFormat::kPng;
    prompter_.answers = {true, true};
    EXPECT_TRUE(Convert({data}, options));
    options.format = PictureFormat::kBmp;
    EXPECT_TRUE(Convert({data}, options));
    EXPECT_TRUE(prompter_.failures.empty());

    testing::DecodedPng png;
    std::string why;
    ASSERT_TRUE(testing::ReadPng(Contents(data + ".png"), &png, &why)) << why;
    EXPECT_EQ(png.colourType, c.colourType);
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> bmp = BmpColours(Contents(data + ".bmp"), &width, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    ASSERT_EQ(png.width, 3u);
    ASSERT_EQ(png.height, 2u);
    const Rgb* table = ColourMapTable(c.map);
    const bool transparent = options.background.transparent;
    for (uint32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("pixel " + std::to_string(i) + " from the top left");
      const int record = kRecordAt[i];
      Rgb want = transparent ? Rgb{0, 0, 0} : options.background.colour;
      if (record >= 0 && c.threeChannel) {
        want = kThreeColours[record];
      } else if (record >= 0) {
        const auto level = static_cast<uint8_t>(kLevels[record]);
        want = table != nullptr ? table[level] : Rgb{level, level, level};
      }
      const std::vector<uint8_t> wanted = {want.red, want.green, want.blue};
      const auto first = bmp.begin() + static_cast<ptrdiff_t>(3 * size_t{i});
      EXPECT_EQ(std::vector<uint8_t>(first, first + 3), wanted) << "BMP";
      const uint32_t column = i % 3, top = i / 3;
      std::vector<uint8_t> got;
      if (png.channels <= 2) {
        got.assign(3, png.At(column, top, 0));
      } else {
        got = {png.At(column, top, 0), png.At(column, top, 1), png.At(column, top, 2)};
      }
      EXPECT_EQ(got, wanted) << "PNG";
      if (png.channels == 2 || png.channels == 4) {
        EXPECT_EQ(png.At(column, top, png.channels - 1), record >= 0 ? 255 : 0) << "alpha";
      }
    }
  }
}

// Pictures go into the output folder under the data file's name; two data
// files of one name meet there as a picture that exists: asked about, and
// replaced only on Yes.
TEST_F(BatchRunTest, OutputFolder) {
  std::filesystem::create_directories(dir_.Path("one"));
  std::filesystem::create_directories(dir_.Path("two"));
  std::filesystem::create_directories(dir_.Path("out"));
  const std::string first = Data("one/a.csv", "0,0,5\n");
  const std::string second = Data("two/a.csv", "0,0,6\n");
  const std::string other = Data("one/b.csv", "0,0,7\n");
  ConvertOptions options;
  options.outputFolder = dir_.Path("out");
  const std::string picture = options.outputFolder + files_.PathSeparator() + "a.csv.bmp";

  prompter_.answers = {false};
  EXPECT_TRUE(Convert({first, second, other}, options));
  EXPECT_EQ(prompter_.questions, std::vector<std::string>{picture});
  EXPECT_EQ(static_cast<uint8_t>(Contents(picture)[26]), 5) << "No keeps the first";
  EXPECT_TRUE(FileExists(options.outputFolder + files_.PathSeparator() + "b.csv.bmp"));
  EXPECT_FALSE(FileExists(first + ".bmp")) << "nothing beside the data";

  prompter_.questions.clear();
  prompter_.answers = {true, true};
  EXPECT_TRUE(Convert({first, second}, options));
  EXPECT_EQ(prompter_.questions.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(Contents(picture)[26]), 6) << "Yes: the second";
  EXPECT_TRUE(prompter_.failures.empty());
}

// A folder that is not there is not made: each picture fails to be written,
// named in full with the system's words, and the batch goes on.
TEST_F(BatchRunTest, OutputFolderThatIsNotThere) {
  const std::string a = Data("a.csv", "0,0,5\n");
  const std::string b = Data("b.csv", "0,0,6\n");
  ConvertOptions options;
  options.format = PictureFormat::kPng;
  options.outputFolder = dir_.Path("missing");
  const std::string sep(1, files_.PathSeparator());
  EXPECT_TRUE(Convert({a, b}, options));
  ASSERT_EQ(prompter_.failures.size(), 2u);
  EXPECT_EQ(prompter_.failures[0].reason, FailureReason::kCannotWrite);
  EXPECT_EQ(prompter_.failures[0].path, options.outputFolder + sep + "a.csv.png");
  EXPECT_FALSE(prompter_.failures[0].systemError.empty());
  EXPECT_EQ(prompter_.failures[1].path, options.outputFolder + sep + "b.csv.png");
  EXPECT_FALSE(FileExists(options.outputFolder));
}

TEST_F(BatchRunTest, PictureNameIsThePathWithBmpAdded) {
  EXPECT_EQ(PictureNameFor("C:\\data\\run1.csv"), "C:\\data\\run1.csv.bmp");
  const std::string already = Data("picture.bmp", "0,0,1\n");
  EXPECT_TRUE(Convert({already}));
  EXPECT_TRUE(FileExists(dir_.Path("picture.bmp.bmp")));
}

TEST_F(BatchRunTest, FileWithoutRecordsGivesOneBlackPixel) {
  const std::string empty = Data("empty.csv", "");
  EXPECT_TRUE(Convert({empty}));
  EXPECT_EQ(testing::Hex(Contents(empty + ".bmp")),
            testing::Hex(std::string("\x42\x4D\x1E\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0"
                                     "\x01\0\x01\0\x01\0\x18\0\0\0\0\0",
                                     30)));
}

TEST_F(BatchRunTest, DataFileToPictureBytes) {
  const std::string data = Data("rgb.csv",
                                "0,0,255,0,0\r\n1,0,0,255,0\r\n"
                                "0,1,0,0,255\r\n1,1,255,255,255");
  EXPECT_TRUE(Convert({data}, true));
  EXPECT_EQ(testing::Hex(Contents(data + ".bmp")), testing::Hex(testing::TwoByTwoBmp()));
}

// The arrays are not cleared between files, and the bounds are reset: a
// smaller file after a larger one shows only its own records.
TEST_F(BatchRunTest, EachFileStandsAlone) {
  const std::string big = Data("big.csv", "-3,-3,9,9,9\n2,2,9,9,9\n0,0,9,9,9\n");
  const std::string small = Data("small.csv", "0,0,-5\n");
  EXPECT_TRUE(Convert({big, small}));
  const std::string bytes = Contents(small + ".bmp");
  ASSERT_EQ(bytes.size(), 30u);
  EXPECT_EQ(testing::Hex(bytes.substr(26)), "00 00 00 00")
      << "-5 shifted by its own minimum";
}

TEST_F(BatchRunTest, NormalizeReachesTheFill) {
  const std::string data = Data("n.csv", "0,0,0\n1,0,500\n2,0,1000\n");
  EXPECT_TRUE(Convert({data}, true));
  const std::string bytes = Contents(data + ".bmp");
  ASSERT_EQ(bytes.size(), 26u + 12);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26 + 3]), 127);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26 + 6]), 255);
}

// No fixed-size name buffer: a path far beyond 260 bytes works where the
// system allows it, and every failure names it whole.
TEST_F(BatchRunTest, LongPaths) {
  std::string folder = dir_.path();
  for (int i = 0; i < 4; ++i) {
    folder += "/" + std::string(90, static_cast<char>('a' + i));
    std::filesystem::create_directory(folder);
  }
  const std::string data = folder + "/data.csv";
  WriteFile(data, "0,0,1\n");
  ASSERT_GT(data.size(), 370u);
  EXPECT_TRUE(Convert({data}));
#ifdef _WIN32
  // The ANSI file functions of Windows stop at 260 bytes: the picture cannot
  // be written there, which the failure says, naming it whole.
  ExpectOneFailure(FailureReason::kCannotWrite, data + ".bmp");
#else
  EXPECT_TRUE(FileExists(data + ".bmp"));
  prompter_.answers = {false};
  EXPECT_TRUE(Convert({data}));
  EXPECT_EQ(prompter_.questions, std::vector<std::string>{data + ".bmp"});
#endif
}

// The longest data path whose picture name Windows still takes (255 bytes:
// 259 with ".bmp"): the picture is written, although a temporary name of
// the form "<picture>.tmp" would be too long there.
TEST_F(BatchRunTest, PicturesUpToTheWindowsPathLimit) {
  const std::string prefix = dir_.Path("");
  ASSERT_LT(prefix.size(), 200u);
  const std::string data = prefix + std::string(255 - prefix.size() - 4, 'd') + ".csv";
  ASSERT_EQ(data.size(), 255u);
  WriteFile(data, "0,0,7\n");
  WriteFile(data + ".bmp", "old");
  prompter_.answers = {true};
  EXPECT_TRUE(Convert({data}));
  EXPECT_TRUE(prompter_.failures.empty());
  const std::string bytes = Contents(data + ".bmp");
  ASSERT_EQ(bytes.size(), 30u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26]), 7);
}

// The batch keeps no state of its own between calls: a second batch run
// while the first waits for an answer converts its own files, and the first
// goes on undisturbed.
TEST_F(BatchRunTest, BatchesRunSideBySide) {
  const std::string a = Data("a.csv", "0,0,5\n");
  const std::string b = Data("b.csv", "0,0,6\n");
  const std::string c = Data("c.csv", "0,0,7\n");
  WriteFile(a + ".bmp", "old");
  prompter_.answers = {true};
  bool innerResult = false;
  prompter_.whileShown = [&] {
    FakePrompter inner;
    innerResult = ConvertFiles({c}, {}, files_, inner);
  };
  EXPECT_TRUE(Convert({a, b}));
  EXPECT_TRUE(innerResult);
  EXPECT_EQ(static_cast<uint8_t>(Contents(a + ".bmp")[26]), 5);
  EXPECT_EQ(static_cast<uint8_t>(Contents(b + ".bmp")[26]), 6);
  EXPECT_EQ(static_cast<uint8_t>(Contents(c + ".bmp")[26]), 7);
}

// Grid text through the batch: read by the grid reader, drawn by the same
// fill and writer, its failures told like the others.
TEST_F(BatchRunTest, GridText) {
  ConvertOptions gridText;
  gridText.input = InputKind::kGridText;
  // The 2 x 2 picture of TwoByTwoBmp, as grid text: red bottom left, green
  // bottom right, blue top left, white top right.
  const std::string grid = Data("rgb.xyz",
                                "y;x;r;g;b\n"
                                "440.5;10,25;0;0;255\n440.5;10,75;255;255;255\n"
                                "439.5;10,25;255;0;0\n439.5;10,75;0;255;0\n");
  const std::string after = Data("after.xyz", "0 0 1\n");
  EXPECT_TRUE(ConvertFiles({grid, after}, gridText, files_, prompter_));
  EXPECT_EQ(testing::Hex(Contents(grid + ".bmp")), testing::Hex(testing::TwoByTwoBmp()));
  EXPECT_TRUE(prompter_.failures.empty());

  const std::string off = Data("off.xyz", "0 0 1\n250 0 1\n500 0 1\n600 0 1\n"
                                          "750 0 1\n1000 0 1\n");
  std::filesystem::remove(after + ".bmp");
  EXPECT_FALSE(ConvertFiles({off, after}, gridText, files_, prompter_));
  ExpectOneFailure(FailureReason::kOffGrid, off);
  EXPECT_EQ(prompter_.failures[0].line, 4);
  EXPECT_FALSE(FileExists(off + ".bmp"));
  EXPECT_FALSE(FileExists(after + ".bmp")) << "the batch stopped";

  prompter_.failures.clear();
  std::string wide;
  for (int i = 0; i <= 4096; ++i) wide += std::to_string(i * 0.5) + " 0 1\n";
  const std::string large = Data("large.xyz", wide);
  EXPECT_FALSE(ConvertFiles({large, after}, gridText, files_, prompter_));
  ExpectOneFailure(FailureReason::kTooLarge, large);
  EXPECT_FALSE(FileExists(large + ".bmp"));

  prompter_.failures.clear();
  EXPECT_FALSE(ConvertFiles({dir_.Path("missing.xyz")}, gridText, files_, prompter_));
  ExpectOneFailure(FailureReason::kCannotOpen, dir_.Path("missing.xyz"));
  EXPECT_FALSE(prompter_.failures[0].systemError.empty());
}

class RecordingListener : public BatchListener {
 public:
  void FileStarted(const std::string& path) override { events.push_back("start " + path); }
  void FileRead(const std::string& path, const SampleSet& set) override {
    sets.push_back(set);
    events.push_back("read " + path + " dropped " +
                     std::to_string(set.droppedLines) + " first " +
                     std::to_string(set.firstDroppedLine));
  }
  void PictureDone(const std::string& name, PictureOutcome outcome) override {
    events.push_back("done " + name + " " + std::to_string(static_cast<int>(outcome)));
  }
  std::vector<std::string> events;
  std::vector<SampleSet> sets;  // the notes as each file left them
};

TEST_F(BatchRunTest, ListenerHearsEachFile) {
  const std::string a = Data("a.csv", "0,0,1\nbad\n");
  const std::string b = Data("b.csv", "0,0,1\n");
  WriteFile(b + ".bmp", "old");
  prompter_.answers = {false};
  RecordingListener listener;
  EXPECT_TRUE(Convert({a, b}, false, &listener));
  const std::vector<std::string> expected = {
      "start " + a, "read " + a + " dropped 1 first 2", "done " + a + ".bmp 0",
      "start " + b, "read " + b + " dropped 0 first 0", "done " + b + ".bmp 1"};
  EXPECT_EQ(listener.events, expected);
}

// A grid text file read in the strict mode drops every line, and says it
// looked like grid text; its picture is the one black pixel of a file
// without records.
TEST_F(BatchRunTest, GridTextReadStrictly) {
  const std::string grid = Data("grid.xyz", "0.5 0.5 10\n1.5 0.5 20\n");
  RecordingListener listener;
  EXPECT_TRUE(Convert({grid}, false, &listener));
  ASSERT_EQ(listener.sets.size(), 1u);
  EXPECT_EQ(listener.sets[0].count, 0);
  EXPECT_EQ(listener.sets[0].droppedLines, 2);
  EXPECT_EQ(listener.sets[0].firstDropReason, DropReason::kCoordinateFraction);
  EXPECT_TRUE(listener.sets[0].gridTextSeen);
  EXPECT_EQ(Contents(grid + ".bmp").size(), 30u);
}

}  // namespace
}  // namespace plotmere
