// Small input files: only regular files, never blocking, never unbounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/common/small_file.h"
#include "tests/host/platform/fs_fixture.h"

namespace {

using vistrell::host::is_readable_regular_file;
using vistrell::host::read_small_file;
using vistrell::host::read_small_stream;

class SmallFile : public fs_test::TempFolder {};

TEST_F(SmallFile, OnlyRegularFilesWithinTheBound) {
  const auto good = put("ok.txt", "1 ENTER\n");
  const auto big = put("big.txt", std::string(101, 'x'));
  const auto fifo = root_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string why;
  EXPECT_EQ(read_small_file(good, 100, &why).value_or("?"), "1 ENTER\n");
  EXPECT_TRUE(is_readable_regular_file(good, &why));
  EXPECT_EQ(read_small_file(root_ / "exact", 100, &why), std::nullopt); // missing
  EXPECT_EQ(read_small_file(put("exact", std::string(100, 'y')), 100, &why)->size(), 100u);
  struct Refused {
    std::filesystem::path path;
    std::string why;
  };
  for (const Refused& r :
       {Refused{big, "larger than 100 bytes"}, Refused{fifo, "not a regular file"},
        Refused{"/dev/zero", "not a regular file"}, Refused{root_, "a folder, not a file"}}) {
    EXPECT_EQ(read_small_file(r.path, 100, &why), std::nullopt) << r.path;
    EXPECT_EQ(why, r.why) << r.path;
  }
  EXPECT_FALSE(is_readable_regular_file(fifo, &why)); // returns at once: nobody writes the FIFO
  EXPECT_FALSE(is_readable_regular_file("/dev/zero", &why));
}

TEST_F(SmallFile, AStreamIsCutOffAtTheBound) {
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  std::string why;
  EXPECT_EQ(read_small_stream(zero, 1 << 20, &why), std::nullopt);
  EXPECT_EQ(why, "larger than 1 MiB");
  ::close(zero);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::write(pipe_fds[1], "2 F1\n", 5), 5);
  ::close(pipe_fds[1]);
  EXPECT_EQ(read_small_stream(pipe_fds[0], 5, &why).value_or("?"), "2 F1\n");
  ::close(pipe_fds[0]);
}

} // namespace
