/*
 * Exercises whole-file reading and atomic writing in a temporary folder. A write puts the content
 * in a temporary file first and then moves it to the target, so the tests look at the target's
 * bytes and mode and also list the folder for leftovers. Reading has to tell an empty file from
 * something that is no file at all.
 */
#include "engine/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kalvor::engine {
namespace {

using test_support::TempDir;

// A directory iterator gives no fixed order, so the names are sorted to allow comparison with a
// literal list.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, ReadAllGivesEveryByteOfAPlainFile) {
  TempDir dir;
  std::string bytes;
  // Since 7 is odd, the low byte of i * 7 runs through all 256 values every 256 steps, newlines
  // and NULs among them.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7);  // NULs included
  ASSERT_EQ(files::writeAtomic(dir / "big", bytes, 0600, files::IfExists::Replace),
            files::WriteResult::Written);
  EXPECT_EQ(files::readAll(dir / "big"), bytes);
  std::ofstream(dir / "empty").flush();
  // An empty file gives an empty string, which is a successful read and differs from the empty
  // result of a failed one.
  EXPECT_EQ(files::readAll(dir / "empty"), "");
}

// A folder where a file should be must not read as an empty file: the key and
// identifier files would then look merely damaged, the others merely blank.
TEST(Files, ReadAllRefusesWhatIsNoPlainFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::string error;
  EXPECT_FALSE(files::readAll(dir / "folder", &error));
  EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
  EXPECT_FALSE(files::readAll(dir / "missing", &error));
  EXPECT_NE(error.find("no file"), std::string::npos) << error;
}

TEST(Files, WriteAtomicKeepOrReplace) {
  TempDir dir;
  // The folder "sub" does not exist yet, so the write has to create it.
  const auto file = dir / "sub" / "id";
  EXPECT_EQ(files::writeAtomic(file, "first", 0600, files::IfExists::Keep),
            files::WriteResult::Written);
  EXPECT_EQ(files::writeAtomic(file, "second", 0600, files::IfExists::Keep),
            files::WriteResult::AlreadyExists);
  EXPECT_EQ(files::readAll(file), "first");
  // Replacing also changes the mode: the file was made with 0600 and must end up with 0640.
  EXPECT_EQ(files::writeAtomic(file, "third", 0640, files::IfExists::Replace),
            files::WriteResult::Written);
  EXPECT_EQ(files::readAll(file), "third");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(dir / "sub"), std::vector<std::string>{"id"});  // no temporary left
}

TEST(Files, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  ASSERT_EQ(files::writeAtomic(dir / "kept", "old", 0600, files::IfExists::Replace),
            files::WriteResult::Written);
  // The target is a folder: the rename fails after the temporary is written.
  std::filesystem::create_directory(dir / "blocked");
  // An entry inside keeps the folder from being removed as an empty one to make way for the file.
  std::ofstream(dir / "blocked" / "inside") << "x";
  std::string error;
  EXPECT_EQ(files::writeAtomic(dir / "blocked", "new", 0600, files::IfExists::Replace, &error),
            files::WriteResult::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(files::readAll(dir / "kept"), "old");
  // The full listing shows both that the old file survived and that the temporary was cleaned up
  // after the failed rename.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"blocked", "kept"}));
}

}  // namespace
}  // namespace kalvor::engine
