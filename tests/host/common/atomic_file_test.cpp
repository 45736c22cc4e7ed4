// Output files replaced whole or not at all.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "host/common/atomic_file.h"
#include "tests/host/platform/fs_fixture.h"

namespace {

using vistrell::host::write_bytes_atomically;
using vistrell::host::write_file_atomically;

class AtomicFile : public fs_test::TempFolder {
protected:
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

TEST_F(AtomicFile, ReplacesOnSuccessOnly) {
  const auto path = put("out.bin", "old");
  ::chmod(path.c_str(), 0640);
  std::string error;
  // A writer that fails half way: the old bytes stay, nothing else appears.
  const bool failed = write_file_atomically(
      path,
      [](std::FILE* out, std::string* why) {
        std::fputs("half", out);
        *why = "gave up";
        return false;
      },
      &error);
  EXPECT_FALSE(failed);
  EXPECT_EQ(error, path.string() + ": gave up");
  EXPECT_EQ(slurp(path), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});

  const std::vector<uint8_t> bytes = {'n', 'e', 'w', 0, 1};
  ASSERT_TRUE(write_bytes_atomically(path, bytes, &error)) << error;
  EXPECT_EQ(slurp(path), std::string("new\0\1", 5));
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file's mode is kept

  ASSERT_TRUE(write_bytes_atomically(root_ / "fresh.bin", bytes, &error)) << error;
  EXPECT_EQ(slurp(root_ / "fresh.bin").size(), 5u);
}

TEST_F(AtomicFile, LinksAreFollowedAndDevicesWrittenInPlace) {
  const auto target = put("real.bin", "old");
  std::filesystem::create_symlink("real.bin", root_ / "link.bin");
  const std::vector<uint8_t> bytes = {'x', 'y'};
  std::string error;
  ASSERT_TRUE(write_bytes_atomically(root_ / "link.bin", bytes, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(root_ / "link.bin"));
  EXPECT_EQ(slurp(target), "xy");

  EXPECT_TRUE(write_bytes_atomically("/dev/null", bytes, &error)) << error;
  EXPECT_FALSE(write_bytes_atomically("/dev/full", bytes, &error));
  EXPECT_TRUE(error.starts_with("/dev/full: ")) << error;
  EXPECT_FALSE(write_bytes_atomically(root_ / "no" / "such.bin", bytes, &error));
  EXPECT_TRUE(error.starts_with((root_ / "no" / "such.bin").string() + ": ")) << error;
}

} // namespace
