/*
 * Tests SystemFileSystem() on the real disk, each in a folder of its own from testing::TempDir,
 * and the names TemporaryNameCandidate makes. They cover existence, moves that may or may not
 * replace, where a path's file name begins, and temporary files beside their target. On POSIX they
 * also cover links planted under every candidate name and the permission bits a temporary file
 * takes.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/temporary_name.h"
#include "test_util.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plotmere {
namespace {

using testing::ReadFile;
using testing::WriteFile;

TEST(SystemFileSystem, ExistenceAndMove) {
  testing::TempDir dir;
  FileSystem& fs = SystemFileSystem();
  const std::string a = dir.Path("a");
  const std::string b = dir.Path("b");
  std::string error;
  EXPECT_FALSE(fs.Exists(a));
  EXPECT_TRUE(fs.Exists(dir.path())) << "a folder exists too";
  WriteFile(a, "new");
  WriteFile(b, "old, and longer");
  EXPECT_TRUE(fs.Exists(a));
  EXPECT_EQ(fs.MoveOver(a, b, Replacing::kAllowed, &error), MoveResult::kMoved)
      << error;
  std::string bytes;
  ASSERT_TRUE(ReadFile(b, &bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(fs.Exists(a));
  // Nothing stands under `a` any more, so the move is kFailed rather than kNameTaken, and `b`
  // still holds the bytes of the first move.
  EXPECT_EQ(fs.MoveOver(a, b, Replacing::kAllowed, &error), MoveResult::kFailed)
      << "nothing to move";
  EXPECT_FALSE(error.empty()) << "the system says why";
  EXPECT_TRUE(ReadFile(b, &bytes));
  EXPECT_EQ(bytes, "new");
}

// A move that must not replace fails on whatever stands under the name, a
// file that came there a moment ago among them, and leaves both as they
// were; a move that may replace replaces a file.
TEST(SystemFileSystem, MoveThatNeverReplacesLeavesWhatItFinds) {
  testing::TempDir dir;
  FileSystem& fs = SystemFileSystem();
  const std::string from = dir.Path("new");
  const std::string to = dir.Path("picture.bmp");
  const std::string victim = dir.Path("victim");
  // Each case puts something else under the picture's name; the second argument is a file a link
  // may point at, so a move that followed the link would show as changed bytes.
  static const struct {
    const char* what;
    void (*put)(const std::string& name, const std::string& other);
  } kCases[] = {
      {"a file", [](const std::string& name, const std::string&) {
         WriteFile(name, "the user's");
       }},
      {"a folder", [](const std::string& name, const std::string&) {
         std::filesystem::create_directory(name);
       }},
#ifndef _WIN32
      {"a link", [](const std::string& name, const std::string& other) {
         WriteFile(other, "the user's");
         ASSERT_EQ(symlink(other.c_str(), name.c_str()), 0);
       }},
      {"a link to nothing", [](const std::string& name, const std::string&) {
         // A link to nothing still takes the name: Exists looks at the link itself, and the move
         // must not replace it.
         ASSERT_EQ(symlink("gone", name.c_str()), 0);
       }},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(from, "new picture");
    c.put(to, victim);
    std::string error;
    EXPECT_EQ(fs.MoveOver(from, to, Replacing::kNever, &error),
              MoveResult::kNameTaken);
    EXPECT_FALSE(error.empty()) << "the system says why";
    std::string bytes;
    ASSERT_TRUE(ReadFile(from, &bytes)) << "the new file stays where it was";
    EXPECT_EQ(bytes, "new picture");
    // is_regular_file follows links, so in the link case the bytes are read through it from the
    // victim; a folder and a link to nothing are only checked to still exist.
    if (std::filesystem::is_regular_file(to)) {
      ASSERT_TRUE(ReadFile(to, &bytes));
      EXPECT_EQ(bytes, "the user's");
    }
    EXPECT_TRUE(fs.Exists(to));
    // std::filesystem::remove takes away the link itself, or the empty folder, so the next case
    // starts with the name free.
    std::filesystem::remove(to);
    std::filesystem::remove(victim);
  }
  // With nothing under the name, the same kNever move succeeds, so the failures above came from
  // what stood there.
  std::string error;
  EXPECT_EQ(fs.MoveOver(from, to, Replacing::kNever, &error), MoveResult::kMoved)
      << "nothing stands there: " << error;
  WriteFile(from, "newer picture");
  EXPECT_EQ(fs.MoveOver(from, to, Replacing::kAllowed, &error),
            MoveResult::kMoved)
      << error;
  std::string bytes;
  ASSERT_TRUE(ReadFile(to, &bytes));
  EXPECT_EQ(bytes, "newer picture");
  EXPECT_FALSE(fs.Exists(from));
}

// The offset is the index just past the last separator. On Windows a drive's colon also ends the
// folder part, and either slash counts; elsewhere a backslash is an ordinary character of the
// name.
TEST(SystemFileSystem, FileNameOffset) {
  static const struct {
    const char* path;
    size_t offset;
  } kCases[] = {
      {"", 0},
      {"run1.csv.bmp", 0},
      {"data/run1.csv.bmp", 5},
      {"/a/b/c.bmp", 5},
#ifdef _WIN32
      {"C:\\data\\run1.csv.bmp", 8},
      {"C:run1.csv.bmp", 2},
      {"C:\\data/run1.csv.bmp", 8},
      // ソ is 83 5C in code page 932: its second byte is no separator.
      {"C:\\\x83\x5C.csv.bmp", 3},
      {"C:\\\x83\x5C\\x.bmp", 6},
#else
      {"a\\b.bmp", 0},  // a backslash is part of a name here
#endif
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SystemFileSystem().FileNameOffset(c.path), c.offset) << c.path;
  }
}

TEST(TemporaryName, SameFolderNeverLongerThanTheTarget) {
  // Worked case: "d/run1.csv.bmp" has a 12-character file name, so its candidate is "d/~pm" and
  // nine letters or digits, 14 in all; the long name's candidate stops at "~pm" and ten, 15 in
  // all.
  static const struct {
    const char* target;
    size_t offset;
    size_t length;
    const char* why;
  } kCases[] = {
      {"d/a.bmp", 2, 7, "the shortest picture name: two letters"},
      {"d/run1.csv.bmp", 2, 14, "as long as the target's name"},
      {"d/a-very-long-data-file-name.csv.bmp", 2, 15, "at most ten letters"},
      {"a.bmp", 0, 5, "no folder"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // 0 and all ones are the two ends of the range, so the length must hold for any number.
    for (uint64_t random : {uint64_t{0}, uint64_t{35}, ~uint64_t{0}}) {
      const std::string name = TemporaryNameCandidate(c.target, c.offset, random);
      EXPECT_EQ(name.substr(0, c.offset + 3),
                std::string(c.target).substr(0, c.offset) + "~pm");
      EXPECT_EQ(name.size(), c.length) << name;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz",
                                       c.offset + 3),
                std::string::npos)
          << name;
    }
  }
  // Consecutive numbers give different names, so a sweep over them meets
  // every name once.
  EXPECT_NE(TemporaryNameCandidate("a.bmp", 0, 0),
            TemporaryNameCandidate("a.bmp", 0, 1));
}

TEST(SystemFileSystem, TemporaryFileIsNewAndEmptyBesideItsTarget) {
  testing::TempDir dir;
  FileSystem& fs = SystemFileSystem();
  const std::string target = dir.Path("run1.csv.bmp");
  std::string error;
  std::unique_ptr<WritableFile> one = fs.CreateTemporary(target, &error);
  // Both stay open at once and must get different names; `two` is never moved, so it is removed by
  // hand at the end.
  std::unique_ptr<WritableFile> two = fs.CreateTemporary(target, &error);
  ASSERT_TRUE(one && two) << error;
  EXPECT_NE(one->name(), two->name()) << "each creation gets its own file";
  for (const auto* file : {one.get(), two.get()}) {
    EXPECT_EQ(std::filesystem::path(file->name()).parent_path(),
              std::filesystem::path(target).parent_path());
    // Same folder and a file name no longer than the target's, so the whole path is no longer
    // either.
    EXPECT_LE(file->name().size(), target.size());
    EXPECT_EQ(std::filesystem::file_size(file->name()), 0u);
  }
  ASSERT_TRUE(one->Append("picture", 7, &error)) << error;
  ASSERT_TRUE(one->SyncAndClose(&error)) << error;
  // kNever succeeds here because nothing stood under the target yet.
  ASSERT_EQ(fs.MoveOver(one->name(), target, Replacing::kNever, &error),
            MoveResult::kMoved)
      << error;
  std::string bytes;
  ASSERT_TRUE(ReadFile(target, &bytes));
  EXPECT_EQ(bytes, "picture");
  const std::string twoName = two->name();
  // The destructor closes the file but never removes it, so it exists until Remove.
  two.reset();
  fs.Remove(twoName);
  EXPECT_FALSE(fs.Exists(twoName));
}

// A file written in pieces of uneven sizes well past the point where its
// writeback starts early reads back whole and in order.
TEST(SystemFileSystem, LargeFileWrittenInPiecesReadsBackWhole) {
  testing::TempDir dir;
  std::string error;
  std::unique_ptr<WritableFile> file =
      SystemFileSystem().CreateTemporary(dir.Path("large.bmp"), &error);
  ASSERT_TRUE(file) << error;
  std::string expected;
  std::string piece;
  // Piece sizes run 1, 3, 9, 27 … modulo 1000003, all under that bound and uneven, until the total
  // passes 9 MiB, more than twice the 4 MiB step at which writeback is started early.
  for (size_t n = 1; expected.size() < (size_t{9} << 20); n = n * 3 % 1000003) {
    piece.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // Each byte depends on its offset in the whole file, modulo the prime 251, so a piece
      // written twice, dropped or out of order changes the content.
      piece[i] = static_cast<char>((expected.size() + i) * 7 % 251);
    }
    ASSERT_TRUE(file->Append(piece.data(), piece.size(), &error)) << error;
    expected += piece;
  }
  const std::string name = file->name();
  ASSERT_TRUE(file->SyncAndClose(&error)) << error;
  std::string bytes;
  ASSERT_TRUE(ReadFile(name, &bytes));
  // Compared with == so that a failure prints only the two sizes, not megabytes of bytes.
  EXPECT_TRUE(bytes == expected) << bytes.size() << " bytes of "
                                 << expected.size();
}

TEST(SystemFileSystem, TemporaryFileInAMissingFolderSaysWhy) {
  testing::TempDir dir;
  std::string error;
  // open fails here with an error other than EEXIST, ELOOP or EINTR, so creation stops at once
  // with the system's text.
  EXPECT_EQ(SystemFileSystem().CreateTemporary(dir.Path("no/such/x.bmp"), &error),
            nullptr);
  EXPECT_FALSE(error.empty());
}

#ifndef _WIN32
// Someone who can write the folder puts links under the names a temporary
// file could get, pointing at a file of theirs: no link is ever followed,
// the one free name is found, and with no name free the creation fails.
TEST(SystemFileSystem, TemporaryFileNeverFollowsALink) {
  testing::TempDir dir;
  const std::string victim = dir.Path("victim");
  WriteFile(victim, "precious");
  // The file name "a.bmp" has five characters, so a candidate is "~pm" and two characters of 36
  // kinds.
  const std::string target = dir.Path("a.bmp");  // two random letters: 1296 names
  std::vector<std::string> names;
  for (uint64_t n = 0; n < uint64_t{36} * 36; ++n) {
    // The offset points just past the separator that ends the folder's path.
    names.push_back(TemporaryNameCandidate(target, dir.path().size() + 1, n));
  }
  // One name is left free, so creation must go on past the names held by links until it meets this
  // one.
  const std::string free = names[777];
  for (const std::string& name : names) {
    if (name == free) continue;
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0) << name;
  }
  std::string error;
  std::unique_ptr<WritableFile> file = SystemFileSystem().CreateTemporary(target, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->name(), free);
  ASSERT_TRUE(file->Append("picture", 7, &error));
  ASSERT_TRUE(file->SyncAndClose(&error));

  // Now the free name is taken too, by the first file, so every candidate exists and creation
  // fails with strerror(EEXIST).
  std::unique_ptr<WritableFile> none = SystemFileSystem().CreateTemporary(target, &error);
  EXPECT_EQ(none, nullptr) << "every name is taken";
  EXPECT_EQ(error, "File exists");
  std::string bytes;
  // However many names were tried, the victim behind the links keeps its bytes.
  ASSERT_TRUE(ReadFile(victim, &bytes));
  EXPECT_EQ(bytes, "precious");
}

// A replaced picture keeps who may read it; a new one gets the umask's mode.
TEST(SystemFileSystem, TemporaryFileTakesTheTargetsPermissions) {
  testing::TempDir dir;
  const std::string target = dir.Path("run1.csv.bmp");
  // A known umask makes the mode of a new file predictable; the previous one is put back at the
  // end.
  const mode_t previous = umask(022);
  std::string error;
  struct stat st;
  // None of these is 0644, which 0666 less the umask would give, so each can only come from the
  // target.
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    WriteFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    std::unique_ptr<WritableFile> file = SystemFileSystem().CreateTemporary(target, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(stat(file->name().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    SystemFileSystem().Remove(file->name());
  }
  std::filesystem::remove(target);
  // The target is gone now, so stat fails and the file keeps the mode it was opened with.
  std::unique_ptr<WritableFile> file = SystemFileSystem().CreateTemporary(target, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(stat(file->name().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "0666 less the umask 022";
  SystemFileSystem().Remove(file->name());
  umask(previous);
}
#endif

}  // namespace
}  // namespace plotmere
