// How the batch brings a picture to its name: written beside it and moved
// over it only when complete, an existing file replaced only on Yes, and
// every way a write can fail (the disk, the move, memory) leaving the old
// file as it was and no temporary file behind.
#include "engine/batch/batch_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/batch/batch_test_fixture.h"
#include "engine/picture/raster_image.h"
#include "fake_prompter.h"
#include "platform/cores.h"
#include "platform/file_system_fake.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::FakePrompter;
using testing::FileExists;
using testing::WriteFile;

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

// A file longer than the picture under its name is replaced whole: nothing
// of its tail stays behind the new picture's bytes.
TEST_F(BatchRunTest, LongerFileIsReplacedWhole) {
  const std::string a = Data("a.csv", "2,1,0\n");  // a black 3 x 2 picture
  WriteFile(a + ".bmp", std::string(1000, 'x'));
  prompter_.answers = {true};
  EXPECT_TRUE(Convert({a}));
  std::unique_ptr<RasterImage> black = CreateRasterImage(3, 2);
  ASSERT_TRUE(black);
  std::string expected;
  auto sink = [](void* context, const uint8_t* data, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data),
                                               size);
    return true;
  };
  ASSERT_TRUE(WriteBmp(*black, sink, &expected));
  const std::string bytes = Contents(a + ".bmp");
  EXPECT_EQ(bytes.size(), 50u);
  EXPECT_EQ(bytes, expected);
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

// Every question, failure and note of a batch, in the order told.
class EventRecorder : public Prompter, public BatchListener {
 public:
  void ShowFailure(const Failure& failure) override {
    events.push_back("fail " + std::to_string(static_cast<int>(failure.reason)) +
                     " " + failure.path);
  }
  bool AskToReplace(const std::string& pictureName) override {
    events.push_back("ask " + pictureName);
    return false;
  }
  void FileStarted(const std::string& path) override {
    events.push_back("start " + path);
  }
  void FileRead(const std::string& path, const SampleSet&) override {
    events.push_back("read " + path);
  }
  void PictureDone(const std::string& name, PictureOutcome outcome) override {
    events.push_back("done " + name + " " +
                     std::to_string(static_cast<int>(outcome)));
  }
  std::vector<std::string> events;
};

// With a second core, a picture's sync and move go on on a thread of their
// own while the next file is read (each move here is held up besides);
// what became of the picture is still told before anything of the next
// file: a question about a file that came under its name, a move that
// failed; then the next file's failure, which stops the batch before any
// later picture.
TEST_F(BatchRunTest, PictureInFlightIsToldBeforeTheNextFile) {
  const std::string a = Data("a.csv", "0,0,5\n");
  const std::string b = Data("b.csv", "0,0,6\n");
  const std::string missing = dir_.Path("missing.csv");
  const std::string c = Data("c.csv", "0,0,7\n");
  std::vector<std::thread::id> movers;
  files_.beforeMove = [&](const std::string& to) {
    movers.push_back(std::this_thread::get_id());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (to == a + ".bmp") WriteFile(to, "arrived meanwhile");
    // The temporary gone: the move fails.
    if (to == b + ".bmp") std::filesystem::remove(files_.moves.back().first);
  };
  EventRecorder recorder;
  EXPECT_FALSE(ConvertFiles({a, b, missing, c}, ConvertOptions(), files_,
                            recorder, &recorder));
  const auto kCannotWrite = std::to_string(static_cast<int>(FailureReason::kCannotWrite));
  const auto kCannotOpen = std::to_string(static_cast<int>(FailureReason::kCannotOpen));
  const std::vector<std::string> expected = {
      "start " + a, "read " + a, "ask " + a + ".bmp", "done " + a + ".bmp 1",
      "start " + b, "read " + b, "fail " + kCannotWrite + " " + b + ".bmp",
      "done " + b + ".bmp 2", "start " + missing,
      "fail " + kCannotOpen + " " + missing};
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(Contents(a + ".bmp"), "arrived meanwhile");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.csv", "a.csv.bmp", "b.csv",
                                                 "c.csv"}))
      << "no temporary left, no later picture";
  ASSERT_EQ(movers.size(), 2u);
  if (UsableCores() >= 2) {
    EXPECT_NE(movers[0], std::this_thread::get_id()) << "moved in flight";
    EXPECT_NE(movers[1], std::this_thread::get_id()) << "moved in flight";
  }
}

// A data file that is the picture of the file before it is read as that
// picture stands once written, as when the saves came in turn, though the
// picture's move is held up: here it did not exist before.
TEST_F(BatchRunTest, PictureListedAfterItsDataFileIsReadOnceWritten) {
  const std::string a = Data("a.csv", "0,0,5\n");
  files_.beforeMove = [&](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  EventRecorder recorder;
  EXPECT_TRUE(ConvertFiles({a, a + ".bmp"}, ConvertOptions(), files_, recorder,
                           &recorder));
  ASSERT_GE(recorder.events.size(), 5u);
  EXPECT_EQ(recorder.events[3], "start " + a + ".bmp");
  EXPECT_EQ(recorder.events[4], "read " + a + ".bmp") << "opened and read";
  EXPECT_TRUE(FileExists(a + ".bmp.bmp"));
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

}  // namespace
}  // namespace plotmere
