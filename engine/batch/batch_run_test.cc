// The batch's course: which files it converts, which failures stop it, the
// pictures' names and folders, side-by-side batches, grid text, the listener.
#include "engine/batch/batch_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/batch/batch_test_fixture.h"
#include "fake_prompter.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::FakePrompter;
using testing::FileExists;
using testing::WriteFile;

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
      {"-", kBmp, "", "-", "standard input's to standard output"},
      {"-", kPng, "", "-", "standard input's PNG to standard output"},
      {"-", kPng, "out", "out" + s + "stdin.png", "standard input's in a folder"},
      {"data/-", kBmp, "", "data/-.bmp", "a file named -"},
      {"-.gz", kBmp, "out/", "out/-.gz.bmp", "a file named -.gz"},
      {"dem.xyz.gz", kBmp, "", "dem.xyz.gz.bmp", "a gzip file's whole name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ConvertOptions options;
    options.format = c.format;
    options.outputFolder = c.folder;
    EXPECT_EQ(PictureNameFor(c.path, options, files_), c.picture);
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
  for (PictureFormat format : {PictureFormat::kPng, PictureFormat::kBmp}) {
    const std::string ending = PictureExtension(format);
    SCOPED_TRACE(ending);
    ConvertOptions options;
    options.format = format;
    options.outputFolder = dir_.Path("missing");
    const std::string sep(1, files_.PathSeparator());
    prompter_.failures.clear();
    EXPECT_TRUE(Convert({a, b}, options));
    ASSERT_EQ(prompter_.failures.size(), 2u);
    EXPECT_EQ(prompter_.failures[0].reason, FailureReason::kCannotWrite);
    EXPECT_EQ(prompter_.failures[0].path, options.outputFolder + sep + "a.csv" + ending);
    EXPECT_FALSE(prompter_.failures[0].systemError.empty());
    EXPECT_EQ(prompter_.failures[1].path, options.outputFolder + sep + "b.csv" + ending);
    EXPECT_FALSE(FileExists(options.outputFolder));
  }
}

TEST_F(BatchRunTest, PictureNameIsThePathWithBmpAdded) {
  EXPECT_EQ(PictureNameFor("C:\\data\\run1.csv"), "C:\\data\\run1.csv.bmp");
  const std::string already = Data("picture.bmp", "0,0,1\n");
  EXPECT_TRUE(Convert({already}));
  EXPECT_TRUE(FileExists(dir_.Path("picture.bmp.bmp")));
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

// Arrays sized to each file hold every record the file can have: the same
// records, notes and pictures as arrays of the full capacity, on the
// densest files of both formats and on those whose last line is no record.
TEST_F(BatchRunTest, ArraysSizedToTheFileReadAsTheFullOnes) {
  std::string dense;
  for (int i = 0; i < 1000; ++i) dense += std::to_string(i % 10) + ",0,1\n";
  std::string denseGrid;
  for (int i = 0; i < 1000; ++i) denseGrid += std::to_string(i % 10) + " 0 1\r";
  static const struct {
    std::string text;
    InputKind input;
    const char* why;
  } kCases[] = {
      {dense, InputKind::kStrict, "six bytes a record"},
      {dense.substr(0, dense.size() - 1), InputKind::kStrict, "no last line end"},
      {"0,0,1 1,0,2 2,0,3", InputKind::kStrict, "records sharing a line"},
      {"0,0,0\nabc", InputKind::kStrict, "a last line without a record"},
      {"1,1,1,1,1\n2,0,255,0,0", InputKind::kStrict, "three channels"},
      {"", InputKind::kStrict, "an empty file"},
      {denseGrid, InputKind::kGridText, "grid text, lone CRs"},
      {"0 0 1\n1 0 2\n# note\nx", InputKind::kGridText, "grid text, a last line no record"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string path = Data("sized" + std::to_string(n++) + ".txt", c.text);
    ConvertOptions options;
    options.input = c.input;
    options.normalize = true;
    RecordingListener full;
    ASSERT_TRUE(ConvertFiles({path}, options, files_, prompter_, &full));
    const std::string fullPicture = Contents(path + ".bmp");
    std::filesystem::remove(path + ".bmp");
    options.arraySizing = ArraySizing::kPerFile;
    RecordingListener sized;
    ASSERT_TRUE(ConvertFiles({path}, options, files_, prompter_, &sized));
    EXPECT_EQ(Contents(path + ".bmp"), fullPicture);
    ASSERT_EQ(sized.sets.size(), 1u);
    ASSERT_EQ(full.sets.size(), 1u);
    const SampleSet& a = full.sets[0];
    const SampleSet& b = sized.sets[0];
    EXPECT_EQ(a.capacity, kSampleCapacity);
    EXPECT_EQ(b.capacity, RecordsBound(static_cast<int64_t>(c.text.size())));
    EXPECT_LT(b.count, b.capacity) << "never up to the arrays' end";
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.moreRecords, a.moreRecords);
    EXPECT_EQ(b.droppedLines, a.droppedLines);
    EXPECT_EQ(b.firstDroppedLine, a.firstDroppedLine);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_EQ(b.threeChannel, a.threeChannel);
  }
  EXPECT_TRUE(prompter_.failures.empty());
}

TEST(RecordsBound, AboveWhatTheSizeHoldsUpToTheCapacity) {
  EXPECT_EQ(RecordsBound(-1), kSampleCapacity) << "size unknown";
  EXPECT_EQ(RecordsBound(0), 2);
  EXPECT_EQ(RecordsBound(5), 2) << "one record, no line end";
  EXPECT_EQ(RecordsBound(11), 3) << "two records";
  EXPECT_EQ(RecordsBound(int64_t{6} * kSampleCapacity - 12), kSampleCapacity);
  EXPECT_EQ(RecordsBound(INT64_MAX), kSampleCapacity);
}

}  // namespace
}  // namespace plotmere
