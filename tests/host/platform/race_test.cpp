// Confinement against a racing thread: while it swaps a file or folder of
// the drive with a link leading outside (rename-exchange, as fast as it
// can), the file layer's opens, writes, renames and removals never reach
// anything outside the drive's folder.
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdio.h> // renameat2, RENAME_EXCHANGE
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "device/platform.h"
#include "host/platform/handheld_platform.h"
#include "tests/host/platform/fs_fixture.h"

namespace fs = std::filesystem;

namespace {

// Swaps entries `a` and `b` until it goes. An open for writing may remove
// the link it finds at its name; the link is then made anew at `b`.
class Exchanger {
public:
  Exchanger(fs::path a, fs::path b, fs::path link_target)
      : a_(std::move(a)), b_(std::move(b)), target_(std::move(link_target)),
        thread_([this] { run(); }) {}
  ~Exchanger() {
    stop_ = true;
    thread_.join();
  }
  uint64_t swaps() const { return swaps_; }

private:
  void run() {
    while (!stop_) {
      if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps_;
        continue;
      }
      std::error_code ec;
      if (!fs::is_symlink(fs::symlink_status(a_, ec)) &&
          !fs::is_symlink(fs::symlink_status(b_, ec))) {
        fs::remove(b_, ec);
        fs::create_symlink(target_, b_, ec);
      }
    }
  }

  const fs::path a_, b_, target_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> swaps_{0};
  std::thread thread_; // last: starts once the rest is ready
};

class RaceTest : public fs_test::TempFolder {
protected:
  void SetUp() override {
    TempFolder::SetUp();
    drive_ = root_ / "drive";
    outside_ = root_ / "outside";
    put("drive/SW/A.TXT", "inside");
    put("drive/P.TXT", "inside");
    put("outside/A.TXT", "outside");
    std::string error;
    ASSERT_TRUE(platform_.drives().map('C', drive_, &error)) << error;
    scope_.emplace(platform_);
    // Rename-exchange needs a file system that has it.
    put("drive/X1", "1");
    put("drive/X2", "2");
    if (::renameat2(AT_FDCWD, (drive_ / "X1").c_str(), AT_FDCWD, (drive_ / "X2").c_str(),
                    RENAME_EXCHANGE) != 0) {
      GTEST_SKIP() << "no rename-exchange here";
    }
  }
  void TearDown() override {
    EXPECT_EQ(platform_.files().open_files(), 0u);
    scope_.reset();
    TempFolder::TearDown();
  }

  // Runs `attempt` again and again (about half a second, at most 20000
  // times) while drive entries `a` and `b` are swapped, `b` being first a
  // link to `target`. Nothing in the outside folder may be opened,
  // changed, made or removed meanwhile.
  void race(const std::string& a, const std::string& b, const fs::path& target,
            const std::function<void(int)>& attempt) {
    fs::create_symlink(target, drive_ / b);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, outside_.c_str(), IN_ALL_EVENTS), 0);
    uint64_t swaps = 0;
    {
      Exchanger exchanger(drive_ / a, drive_ / b, target);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i)
        attempt(i);
      swaps = exchanger.swaps();
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something outside was reached";
    ::close(watch);
    EXPECT_GT(swaps, 0u);
    EXPECT_EQ(slurp(outside_ / "A.TXT"), "outside");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
  }

  // The bytes of a file opened for reading, "" when it does not open.
  static std::string read_all(const char* dos_path) {
    dos_file* f = file_open(dos_path, "rb");
    if (f == nullptr) return "";
    char bytes[32];
    const uint32_t n = file_read(bytes, sizeof bytes, f);
    file_close(f);
    return std::string(bytes, n);
  }

  fs::path drive_, outside_;
  vistrell::host::Platform platform_;
  std::optional<vistrell::host::PlatformScope> scope_;
};

// The memory file's way: a new file written, then put in the old one's
// place; the new file is swapped with a link to a file outside.
TEST_F(RaceTest, WritesNeverLandOutside) {
  put("drive/SW/X.TM$", "inside");
  const char* modes[] = {"w", "wb", "a", "r+", "w+"};
  race("SW/X.TM$", "SW/LINK", outside_ / "A.TXT", [&](int i) {
    dos_file* f = file_open("C:\\SW\\X.TM$", modes[i % 5]);
    if (f != nullptr) {
      file_write("12\n0\n", 5, f);
      file_close(f);
    }
    if (i % 4 == 3) file_replace("C:\\SW\\X.TM$", "C:\\SW\\X.TMP");
  });
}

TEST_F(RaceTest, ReadsNeverLeave) {
  int outside_reads = 0;
  race("P.TXT", "LINK", outside_ / "A.TXT", [&](int) {
    const std::string got = read_all("C:\\P.TXT");
    if (!got.empty() && got != "inside") ++outside_reads;
  });
  EXPECT_EQ(outside_reads, 0);
}

// The shell reads its bitmap library through such a descriptor: what it
// reads is the drive's file or nothing.
TEST_F(RaceTest, DescriptorsNeverLeave) {
  int outside_reads = 0;
  race("P.TXT", "LINK", outside_ / "A.TXT", [&](int) {
    const int fd = platform_.files().open_descriptor("C:\\P.TXT");
    if (fd < 0) return;
    char bytes[32];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    if (n > 0 && std::string(bytes, static_cast<std::size_t>(n)) != "inside") ++outside_reads;
  });
  EXPECT_EQ(outside_reads, 0);
}

// The folder is swapped with a link to the outside folder: nothing is
// read, made, renamed or removed there.
TEST_F(RaceTest, AFolderSwappedForALinkLeadsNowhere) {
  int outside_reads = 0;
  race("SW", "LINK", outside_, [&](int i) {
    const std::string got = read_all("C:\\SW\\A.TXT");
    if (!got.empty() && got != "inside") ++outside_reads;
    if (dos_file* f = file_open("C:\\SW\\N.TXT", "w")) {
      file_write("n", 1, f);
      file_close(f);
    }
    if (i % 2 == 0) {
      file_replace("C:\\SW\\N.TXT", "C:\\SW\\M.TXT");
    } else {
      file_remove("C:\\SW\\M.TXT");
    }
  });
  EXPECT_EQ(outside_reads, 0);
}

} // namespace
