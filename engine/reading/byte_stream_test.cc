// The byte streams under the readers: gzip decompression (members, damage,
// block boundaries), the replay that lets the mode choice read a stream
// once, and DataFile over gzip data and over a stream that cannot go back.
#include "engine/reading/byte_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "engine/reading/data_file.h"
#include "test_util.h"

namespace plotmere {
namespace {

// One gzip member holding `text`.
std::string Gzip(const std::string& text) {
  z_stream z = {};
  EXPECT_EQ(
      deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  // deflateInit2 with 16 + MAX_WBITS writes a gzip header and trailer around the data. The output
  // gets deflateBound's size plus 32 bytes so that one Z_FINISH call can end the member, and it is
  // then cut to total_out.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // All input and ample room are given at once, so anything but Z_STREAM_END fails the test.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Bytes from memory, as a pipe gives them: no going back, and at most
// `chunk` bytes a call.
class PipeStream final : public ByteStream {
 public:
  // With the default chunk of 1 MiB, most calls hand out all `n` bytes asked for.
  explicit PipeStream(std::string bytes, size_t chunk = 1 << 20)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t Read(char* to, size_t n) override {
    // Gives the least of the request, the chunk and what is left. For example, 10 bytes with a
    // chunk of 13 and n of 7 give 7, then 3, then 0, and the fault stays kNone, so 0 reads as the
    // end.
    const size_t m = std::min({n, chunk_, bytes_.size() - at_});
    bytes_.copy(to, m, at_);
    at_ += m;
    return m;
  }
  bool Rewind() override { return false; }
  bool rewindable() const override { return false; }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t at_ = 0;
};

// Everything `stream` gives, `n` bytes a call.
std::string ReadAll(ByteStream& stream, size_t n) {
  // `block` is scratch of `n` bytes. Only the `got` bytes of each call are appended, and the loop
  // stops at the first 0.
  std::string all, block(n, '\0');
  for (size_t got; (got = stream.Read(block.data(), n)) > 0;) {
    all.append(block, 0, got);
  }
  return all;
}

// Text of many lines, so that members span several inflate calls.
std::string Lines(int count, int salt) {
  // Line i is i%97, i*salt%89 and i*7%256. For example, i = 5 with salt 3 gives "5,15,35\n".
  // Different salts give members different text.
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i % 97) + "," + std::to_string(i * salt % 89) + "," +
            std::to_string(i * 7 % 256) + "\n";
  }
  return text;
}

TEST(GzipStream, GivesTheTextAcrossReadsAndMembers) {
  const std::string a = Lines(20000, 3), b = Lines(300, 5);
  static const struct {
    const char* name;
    size_t pieces;  // members
  } kCases[] = {{"one member", 1}, {"two members", 2}, {"empty second", 3}};
  for (const auto& c : kCases) {
    std::string compressed = Gzip(a), text = a;
    if (c.pieces >= 2) compressed += Gzip(b), text += b;
    if (c.pieces == 3) compressed += Gzip("");
    for (size_t readSize :
         {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
      for (size_t chunk : {size_t{1}, size_t{13}, size_t{1} << 20}) {
        // Each line is at least 6 bytes, so `a` alone is over 100000 bytes and a byte per read
        // over a byte per piece is skipped.
        if (readSize == 1 && chunk == 1 && text.size() > 100000) continue;
        SCOPED_TRACE(std::string(c.name) + ", reads of " +
                     std::to_string(readSize) + ", compressed in pieces of " +
                     std::to_string(chunk));
        auto stream =
            OpenGzipStream(std::make_unique<PipeStream>(compressed, chunk));
        EXPECT_EQ(ReadAll(*stream, readSize), text);
        EXPECT_EQ(stream->fault(), StreamFault::kNone);
        // A gzip stream never goes back.
        EXPECT_FALSE(stream->Rewind());
      }
    }
  }
}

TEST(GzipStream, DamageIsAFaultNeverTheEnd) {
  const std::string text = Lines(5000, 3);
  const std::string good = Gzip(text);
  std::string flipped = good;
  // Flipping bits mid-file damages the deflate data, which inflate or the check must catch.
  flipped[flipped.size() / 2] ^= 0x55;
  std::string badCheck = good;  // the CRC-32 in the trailer
  // The trailer ends with the CRC-32 and then the 4-byte length, so size - 6 falls inside the CRC.
  badCheck[badCheck.size() - 6] ^= 0x01;
  static const char* const kNames[] = {
      "a byte flipped",    "a wrong check value",
      "cut in the middle", "cut before the trailer",
      "the header alone",  "garbage after the member"};
  // Cutting 4 bytes keeps the CRC but drops the length, and the first 10 bytes are the gzip header
  // with no data. "junk" after a member must fail as a next member's header.
  const std::string cases[] = {flipped,
                               badCheck,
                               good.substr(0, good.size() / 2),
                               good.substr(0, good.size() - 4),
                               good.substr(0, 10),
                               good + "junk"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(kNames[i]);
    auto stream = OpenGzipStream(std::make_unique<PipeStream>(cases[i], 4096));
    const std::string got = ReadAll(*stream, 65536);
    EXPECT_EQ(stream->fault(), StreamFault::kDamaged);
    // Once a fault is set, Read returns 0 at once.
    EXPECT_EQ(stream->Read(const_cast<char*>(got.data()), 1), 0u);
  }
}

TEST(ReplayStream, HandsOutTheBytesReadBeforeRewindAgainOnce) {
  const std::string text = Lines(1000, 3);
  // `first` of 0 rewinds with nothing kept, so every byte comes from the inner stream. text.size()
  // keeps everything, so the replay alone gives the text.
  for (size_t first : {size_t{0}, size_t{1}, size_t{10}, text.size()}) {
    for (size_t readSize : {size_t{1}, size_t{5}, size_t{1} << 16}) {
      SCOPED_TRACE(std::to_string(first) + " bytes first, reads of " +
                   std::to_string(readSize));
      ReplayStream stream(std::make_unique<PipeStream>(text, 7));
      std::string head(first, '\0');
      size_t got = 0;
      while (got < first) got += stream.Read(&head[got], first - got);
      EXPECT_EQ(head, text.substr(0, first));
      ASSERT_TRUE(stream.Rewind());
      // The kept bytes come first and the inner stream then reads on, so the whole text comes back
      // once.
      EXPECT_EQ(ReadAll(stream, readSize), text);
      EXPECT_FALSE(stream.Rewind()) << "goes back once only";
    }
  }
}

// What a DataFile read into the shared arrays, for comparison.
struct Reading {
  ReadStatus open, read;
  int32_t count = 0, width = 0, height = 0;
  bool three = false;
  int64_t dropped = 0, firstDropped = 0;
  std::string records;
  bool plain = false, compressed = false;
};

Reading ReadStream(std::unique_ptr<ByteStream> stream, bool readOnce,
                   InputKind kind, size_t blockSize) {
  SampleSet& set = testing::SharedSampleArrays();
  DataFile file(&set, kind);
  Reading r;
  // When Adopt refuses the stream, `read` carries the same status, so a refusal shows in either
  // field.
  r.open = file.Adopt(std::move(stream), readOnce);
  r.read = r.open;
  if (r.open != ReadStatus::kOk) return r;
  r.plain = file.plainFile();
  r.compressed = file.compressed();
  r.read = file.Read(blockSize);
  WriteCoordinatesInOrder(&set);
  r.count = set.count, r.width = set.width, r.height = set.height;
  r.three = set.threeChannel;
  r.dropped = set.droppedLines, r.firstDropped = set.firstDroppedLine;
  // Each sample adds "x,y,value;" using the first channel when three-channel, for example
  // "1,2,3;".
  for (int32_t i = 0; i < set.count; ++i) {
    r.records += std::to_string(set.xs[i]) + "," + std::to_string(set.ys[i]) +
                 "," + (set.threeChannel ? std::to_string(set.channels[0][i])
                                    : std::to_string(set.values[i])) + ";";
  }
  return r;
}

// open, plain and compressed are left out because they differ between a file, a pipe and gzip by
// design.
void ExpectSame(const Reading& a, const Reading& b) {
  EXPECT_EQ(a.read, b.read);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.three, b.three);
  EXPECT_EQ(a.dropped, b.dropped);
  EXPECT_EQ(a.firstDropped, b.firstDropped);
  EXPECT_EQ(a.records, b.records);
}

// A stream read once (standard input, gzip) gives what the plain file
// gives: the mode from a first line read twice, the records, and the line
// of the first dropped record, counted as the data goes by, also when the
// record spans blocks and lines.
TEST(DataFileStreams, ReadOnceAsThePlainFile) {
  static const struct {
    const char* name;
    InputKind kind;
    std::string text;
  } kCases[] = {
      {"strict grey", InputKind::kStrict, "1,2,3\n4,5,6\n"},
      {"strict colour", InputKind::kStrict, "1,2,3,4,5\n2,2,9,9,9\n"},
      {"a header and a drop", InputKind::kStrict,
       "x,y,v\n1,1,1\n\n\n2,\n\n  x,3\n3,3,3\n"},
      {"a byte-order mark", InputKind::kStrict,
       "\xEF\xBB\xBF"
       "1,2,3\nz\n"},
      {"a record over lines", InputKind::kStrict,
       "1,1,1\n\n  5,\n\n 6,\n7\n8,8\n"},
      {"grid text", InputKind::kGridText,
       "x y z\n0 0 1\n1 0 2\n0 1 3\nbad\n1 1 4\n"},
  };
  testing::TempDir dir;
  for (const auto& c : kCases) {
    const std::string path = dir.Path("data.txt");
    testing::WriteFile(path, c.text);
    for (size_t blockSize : {size_t{1}, size_t{3}, size_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " +
                   std::to_string(blockSize));
      // The plain file, read with readOnce false, is the reference. The pipe gives 2 bytes a call
      // and the gzip data 5 compressed bytes a call, so lines and records cross the reads.
      FILE* plainFile = fopen(path.c_str(), "rb");
      ASSERT_NE(plainFile, nullptr);
      const Reading plain =
          ReadStream(std::make_unique<FileStream>(plainFile, true), false,
                     c.kind, blockSize);
      ASSERT_EQ(plain.read, ReadStatus::kOk);
      EXPECT_TRUE(plain.plain);
      // readOnce true lets the mode choice read the first line through a replay.
      const Reading piped = ReadStream(std::make_unique<PipeStream>(c.text, 2),
                                       true, c.kind, blockSize);
      ExpectSame(plain, piped);
      EXPECT_FALSE(piped.plain);
      const Reading gzipped =
          ReadStream(std::make_unique<PipeStream>(Gzip(c.text), 5), true,
                     c.kind, blockSize);
      ExpectSame(plain, gzipped);
      EXPECT_TRUE(gzipped.compressed);
      EXPECT_FALSE(gzipped.plain);
    }
  }
}

// readOnce false over a stream that cannot go back: the strict format is refused at Adopt, while
// grid text reads it to the end.
TEST(DataFileStreams, APipeNamedAsAFileIsRefusedForTheStrictFormatOnly) {
  EXPECT_EQ(ReadStream(std::make_unique<PipeStream>("1,2,3\n"), false,
                       InputKind::kStrict, 0)
                .open,
            ReadStatus::kCannotReadTwice);
  EXPECT_EQ(ReadStream(std::make_unique<PipeStream>("0 0 1\n"), false,
                       InputKind::kGridText, 0)
                .read,
            ReadStatus::kOk);
}

// Damage is told as damage, whether the mode choice or the reader finds it.
TEST(DataFileStreams, DamagedGzipIsKDamaged) {
  // The text is well over one block, so the flip near the start lands early in the deflate data
  // and the flip 100 bytes from the end lands in the last block. Dropping the last byte cuts the
  // trailer short.
  const std::string text = Lines(100000, 3);  // over 1 MiB
  const std::string good = Gzip(text);
  std::string early = good;
  early[20] ^= 0x55;
  std::string late = good;
  late[late.size() - 100] ^= 0x55;
  for (InputKind kind : {InputKind::kStrict, InputKind::kGridText}) {
    for (const std::string& bad :
         {early, late, good.substr(0, good.size() - 1)}) {
      const Reading r =
          ReadStream(std::make_unique<PipeStream>(bad), true, kind, 0);
      EXPECT_EQ(r.read, ReadStatus::kDamaged);
    }
  }
}

}  // namespace
}  // namespace plotmere
