// The DOS file streams as the program reaches them: the free functions of
// device/platform.h over an installed platform with drive C: mapped.
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "device/platform.h"
#include "host/platform/handheld_platform.h"
#include "tests/host/platform/fs_fixture.h"

namespace fs = std::filesystem;
using vistrell::host::Platform;
using vistrell::host::PlatformScope;

namespace {

class FilesTest : public fs_test::TempFolder {
protected:
  void SetUp() override {
    TempFolder::SetUp();
    std::string error;
    ASSERT_TRUE(platform_.drives().map('C', root_, &error)) << error;
    scope_.emplace(platform_);
  }
  void TearDown() override {
    EXPECT_EQ(platform_.files().open_files(), 0u) << "a test left a file open";
    scope_.reset();
    TempFolder::TearDown();
  }
  // Reads the rest of a stream with getc.
  static std::string rest(dos_file* f) {
    std::string out;
    for (int16_t c; (c = file_getc(f)) != FILE_EOF;)
      out.push_back(static_cast<char>(c));
    return out;
  }

  Platform platform_;
  std::optional<PlatformScope> scope_;
};

TEST_F(FilesTest, TextModeReadsCrLfAsLfAndTellsFileOffsets) {
  put("S.TXT", "ab\r\ncd\r\re\n\r\n");
  dos_file* f = file_open("C:\\s.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[16];
  struct Step {
    const char* text;
    int32_t tell_after;
  };
  const Step steps[] = {{"ab\n", 4}, {"cd\r\re\n", 10}, {"\n", 12}};
  std::vector<int32_t> starts;
  for (const Step& s : steps) {
    starts.push_back(file_tell(f));
    ASSERT_NE(file_gets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, s.text);
    EXPECT_EQ(file_tell(f), s.tell_after);
  }
  EXPECT_EQ(file_gets(line, sizeof line, f), nullptr);
  // Every told start leads back to the same line.
  for (std::size_t i = std::size(steps); i-- > 0;) {
    ASSERT_EQ(file_seek(f, starts[i], FILE_SEEK_SET), 0);
    ASSERT_NE(file_gets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, steps[i].text);
  }
  // Seeking into the middle of a pair sets the raw position.
  ASSERT_EQ(file_seek(f, 3, FILE_SEEK_SET), 0);
  EXPECT_EQ(file_getc(f), '\n');
  EXPECT_EQ(file_tell(f), 4);
  EXPECT_EQ(file_close(f), 0);

  f = file_open("C:\\S.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rest(f), "ab\r\ncd\r\re\n\r\n");
  file_close(f);
}

TEST_F(FilesTest, PairSplitAcrossTheBufferAndLongReads) {
  // 65535 bytes put the CR at the end of the first buffer fill.
  std::string text(65535, 'x');
  text += "\r\nend\r";
  put("BIG.TXT", text);
  dos_file* f = file_open("C:\\BIG.TXT", "r");
  ASSERT_NE(f, nullptr);
  std::vector<char> got(70000);
  const uint32_t n = file_read(got.data(), static_cast<uint32_t>(got.size()), f);
  EXPECT_EQ(std::string(got.data(), n), std::string(65535, 'x') + "\nend\r"); // a lone CR stays
  EXPECT_EQ(file_tell(f), static_cast<int32_t>(text.size()));
  file_close(f);

  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919u) >> 3);
  put("RAW.BIN", bytes);
  f = file_open("C:\\RAW.BIN", "rb");
  ASSERT_NE(f, nullptr);
  std::string back;
  for (uint32_t chunk : {1000u, 150000u, 100000u}) {
    std::vector<char> buffer(chunk);
    const uint32_t got_bytes = file_read(buffer.data(), chunk, f);
    back.append(buffer.data(), got_bytes);
    EXPECT_EQ(file_tell(f), static_cast<int32_t>(back.size()));
  }
  EXPECT_EQ(back, bytes);
  file_close(f);
}

TEST_F(FilesTest, UngetcStandsForTheBytesItGaveBack) {
  put("U.TXT", "a\r\nb");
  dos_file* f = file_open("C:\\U.TXT", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_getc(f), 'a');
  EXPECT_EQ(file_getc(f), '\n');
  EXPECT_EQ(file_tell(f), 3);
  EXPECT_EQ(file_ungetc('\n', f), '\n');
  EXPECT_EQ(file_tell(f), 1);               // before the pair again
  EXPECT_EQ(file_ungetc('z', f), FILE_EOF); // one byte of push-back
  EXPECT_EQ(file_getc(f), '\n');
  EXPECT_EQ(file_getc(f), 'b');
  EXPECT_EQ(file_getc(f), FILE_EOF);
  EXPECT_EQ(file_ungetc(FILE_EOF, f), FILE_EOF);
  EXPECT_EQ(file_ungetc('q', f), 'q');
  char line[8];
  ASSERT_NE(file_gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "q");
  file_close(f);
}

TEST_F(FilesTest, TextModeWritesCrLf) {
  dos_file* f = file_open("C:\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_write("12\n3\n", 5, f), 5u);
  EXPECT_EQ(file_tell(f), 7);
  EXPECT_EQ(file_close(f), 0);
  EXPECT_EQ(slurp(root_ / "OUT.TXT"), "12\r\n3\r\n");

  f = file_open("C:\\OUT.TXT", "a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_write("x\n", 2, f), 2u);
  file_close(f);
  EXPECT_EQ(slurp(root_ / "OUT.TXT"), "12\r\n3\r\nx\r\n");

  f = file_open("C:\\OUT.TXT", "wb"); // emptied, bytes as they are
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_write("a\nb", 3, f), 3u);
  file_close(f);
  EXPECT_EQ(slurp(root_ / "OUT.TXT"), "a\nb");

  f = file_open("C:\\OUT.TXT", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_getc(f), 'a');
  EXPECT_EQ(file_write("Z", 1, f), 1u);
  EXPECT_EQ(file_getc(f), 'b');
  file_close(f);
  EXPECT_EQ(slurp(root_ / "OUT.TXT"), "aZb");
}

TEST_F(FilesTest, WritingAnewNeverWritesThroughAHardLink) {
  put("A.TXT", "old");
  fs::create_hard_link(root_ / "A.TXT", root_ / "B.TXT");
  for (const char* mode : {"w", "wb", "w+"}) {
    dos_file* f = file_open("C:\\B.TXT", mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_EQ(file_write("new", 3, f), 3u);
    EXPECT_EQ(file_close(f), 0);
    EXPECT_EQ(slurp(root_ / "A.TXT"), "old") << mode;
    EXPECT_EQ(slurp(root_ / "B.TXT"), "new") << mode;
  }
}

// While it lives, files of this process cannot grow beyond `limit` bytes:
// a write past it fails (EFBIG), as on a full disk.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(FilesTest, AFailedWriteStopsWithTheCountThatReachedTheFile) {
  constexpr uint32_t size = 3 * 65536 + 7; // more than two buffers
  constexpr rlim_t limit = 65536 + 100;    // the first buffer fits, the second does not
  struct Case {
    const char* mode;
    char byte;
    uint32_t first, second; // counts of two writes of `size` bytes
  };
  const Case cases[] = {
      {"wb", 'x', 65536, 0},
      {"w", '\n', 32768, 0}, // each LF is two bytes on disk
      {"ab", 'x', 65536, 0},
      {"w+b", 'x', 65536, 0},
  };
  for (const Case& c : cases) {
    std::vector<char> data(size, c.byte);
    uint32_t first = 0, second = 0, buffered = 0;
    int16_t closed = 0;
    {
      FileSizeLimit guard(limit);
      dos_file* f = file_open("C:\\BIG.BIN", c.mode);
      if (f != nullptr) {
        first = file_write(data.data(), size, f);
        second = file_write(data.data(), size, f);
        buffered = file_write("y", 1, f); // held; it fails at the close
        closed = file_close(f);
      }
    }
    EXPECT_EQ(first, c.first) << c.mode;
    EXPECT_EQ(second, c.second) << c.mode;
    EXPECT_EQ(buffered, 1u) << c.mode;
    EXPECT_EQ(closed, -1) << c.mode;
    EXPECT_EQ(fs::file_size(root_ / "BIG.BIN"), limit) << c.mode;
    fs::remove(root_ / "BIG.BIN");
  }
}

TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo((root_ / "PIPE").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (root_ / "SOCK").string();
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  put("CON", "a file the host may hold");
  // Any open of the FIFO, even one that does not wait, would show here.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (root_ / "PIPE").c_str(), IN_OPEN), 0);

  for (const char* mode : {"r", "rb", "r+", "w", "wb", "w+", "a", "ab+"}) {
    EXPECT_EQ(file_open("C:\\PIPE", mode), nullptr) << mode;
    EXPECT_EQ(file_open("C:\\SOCK", mode), nullptr) << mode;
    EXPECT_EQ(file_open("C:\\CON", mode), nullptr) << mode;
    EXPECT_EQ(file_open("C:\\NUL.TXT", mode), nullptr) << mode;
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
  EXPECT_EQ(file_remove("C:\\CON"), -1);
  EXPECT_TRUE(fs::is_fifo(root_ / "PIPE"));
  EXPECT_TRUE(fs::is_socket(root_ / "SOCK"));
  EXPECT_EQ(slurp(root_ / "CON"), "a file the host may hold");
  EXPECT_FALSE(fs::exists(root_ / "NUL.TXT"));
  ::close(watch);
  ::close(sock);
}

TEST_F(FilesTest, SeekRules) {
  put("TEN.BIN", "0123456789");
  dos_file* f = file_open("C:\\TEN.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_seek(f, -3, FILE_SEEK_END), 0);
  EXPECT_EQ(file_getc(f), '7');
  EXPECT_EQ(file_seek(f, -2, FILE_SEEK_CUR), 0);
  EXPECT_EQ(file_tell(f), 6);
  EXPECT_EQ(file_seek(f, -7, FILE_SEEK_SET), -1); // before the start: nothing moves
  EXPECT_EQ(file_tell(f), 6);
  EXPECT_EQ(file_seek(f, 0, 7), -1);
  EXPECT_EQ(file_seek(f, 10, FILE_SEEK_SET), 0); // the end itself is fine
  EXPECT_EQ(file_seek(f, 5, FILE_SEEK_CUR), -1); // beyond: fails, stays at the end
  EXPECT_EQ(file_tell(f), 10);
  EXPECT_EQ(file_seek(f, 0, FILE_SEEK_SET), 0);
  EXPECT_EQ(file_seek(f, 100000, FILE_SEEK_SET), -1);
  EXPECT_EQ(file_tell(f), 10);
  EXPECT_EQ(file_getc(f), FILE_EOF);
  file_close(f);

  f = file_open("C:\\NEW.BIN", "wb"); // a file being written may grow by seeking
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_seek(f, 3, FILE_SEEK_SET), 0);
  EXPECT_EQ(file_write("x", 1, f), 1u);
  file_close(f);
  EXPECT_EQ(slurp(root_ / "NEW.BIN"), std::string("\0\0\0x", 4));
}

TEST_F(FilesTest, OpenFailures) {
  put("A.TXT", "a");
  fs::create_directories(root_ / "DIR");
  for (const char* mode : {"", "x", "rr", "r+x", "rbt", "q"}) {
    EXPECT_EQ(file_open("C:\\A.TXT", mode), nullptr) << mode;
  }
  EXPECT_EQ(file_open("C:\\DIR", "r"), nullptr);
  EXPECT_EQ(file_open("C:\\DIR", "w"), nullptr);
  EXPECT_EQ(file_open("C:\\MISSING.TXT", "r"), nullptr);
  EXPECT_EQ(file_open("E:\\A.TXT", "r"), nullptr);
  EXPECT_EQ(file_open(nullptr, "r"), nullptr);

  platform_.files().fail_next_opens(2);
  EXPECT_EQ(file_open("C:\\A.TXT", "r"), nullptr);
  EXPECT_EQ(file_open("C:\\A.TXT", "rb"), nullptr);
  dos_file* f = file_open("C:\\A.TXT", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_close(f), 0);
  EXPECT_EQ(file_close(nullptr), 0);
}

TEST_F(FilesTest, Cp932NamesOnDisk) {
  put("DATA/受信BOX/VISTRELL.TXT", "A:\\X.TXT\r\n");
  fs::create_directories(root_ / "登録ｿﾌﾄ");
  dos_file* f = file_open("c:\\data\\\x8E\xF3\x90\x4D\x42\x4F\x58\\vistrell.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[82];
  ASSERT_NE(file_gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "A:\\X.TXT\n");
  file_close(f);

  f = file_open("C:\\\x93\x6F\x98\x5E\xBF\xCC\xC4\\VISTRELL.TMP", "w");
  ASSERT_NE(f, nullptr);
  file_write("12\n", 3, f);
  file_close(f);
  EXPECT_EQ(slurp(root_ / "登録ｿﾌﾄ" / "VISTRELL.TMP"), "12\r\n");

  // 表 and ソ end in the byte of "\\".
  fs::create_directories(root_ / "表紙");
  f = file_open("C:\\\x95\x5C\x8E\x86\\\x83\x5C\x83\x74\x83\x67.TXT", "w");
  ASSERT_NE(f, nullptr);
  file_write("s", 1, f);
  file_close(f);
  EXPECT_EQ(slurp(root_ / "表紙" / "ソフト.TXT"), "s");
}

TEST_F(FilesTest, ReplaceAndRemove) {
  put("NEW.TMP", "new");
  put("OLD.TXT", "old");
  EXPECT_EQ(file_replace("C:\\new.tmp", "C:\\old.txt"), 0);
  EXPECT_EQ(slurp(root_ / "OLD.TXT"), "new");
  EXPECT_FALSE(fs::exists(root_ / "NEW.TMP"));
  EXPECT_EQ(file_replace("C:\\NEW.TMP", "C:\\OLD.TXT"), -1);  // source gone
  EXPECT_EQ(file_replace("C:\\OLD.TXT", "C:\\FRESH.TXT"), 0); // target may be new
  EXPECT_EQ(slurp(root_ / "FRESH.TXT"), "new");

  EXPECT_EQ(file_remove("C:\\fresh.txt"), 0);
  EXPECT_FALSE(fs::exists(root_ / "FRESH.TXT"));
  EXPECT_EQ(file_remove("C:\\FRESH.TXT"), -1);
  fs::create_directories(root_ / "DIR");
  EXPECT_EQ(file_remove("C:\\DIR"), -1);
}

// Each change a drive's files may have had is told once, when it is done:
// a written file when it is closed, a replace or remove that was carried
// out; reads and failures tell nothing.
TEST_F(FilesTest, StoresAreToldWhenTheyAreDone) {
  int stores = 0;
  platform_.files().watch_stores([&stores]() { ++stores; });
  put("READ.TXT", "text");
  dos_file* r = file_open("C:\\READ.TXT", "r");
  ASSERT_NE(r, nullptr);
  file_close(r);
  EXPECT_EQ(stores, 0);
  dos_file* w = file_open("C:\\NEW.TMP", "w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(file_write("12", 2, w), 2u);
  EXPECT_EQ(stores, 0); // not before the bytes are out
  file_close(w);
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(file_replace("C:\\NEW.TMP", "C:\\KEPT.TMP"), 0);
  EXPECT_EQ(stores, 2);
  EXPECT_EQ(file_replace("C:\\NEW.TMP", "C:\\KEPT.TMP"), -1);
  EXPECT_EQ(file_remove("C:\\GONE.TMP"), -1);
  EXPECT_EQ(stores, 2);
  EXPECT_EQ(file_remove("C:\\KEPT.TMP"), 0);
  EXPECT_EQ(stores, 3);
  platform_.files().watch_stores({});
}

// The file layer tells which script plays from the opens and reads it
// sees: the file named by the last line read from the file closed before.
TEST_F(FilesTest, TheScriptPlayingIsTheFileTheListsLastReadLineNames) {
  put("L.TXT", "C:\\A.TXT\r\nC:\\B.TXT\r\n");
  put("A.TXT", "-k\r\n");
  put("B.TXT", "-k\r\n");
  const auto& playing = platform_.files().playing();
  const auto read_list = [](int lines) {
    dos_file* list = file_open("C:\\L.TXT", "r");
    char line[64];
    for (int i = 0; i < lines; ++i)
      ASSERT_NE(file_gets(line, sizeof line, list), nullptr);
    file_close(list);
  };
  const auto open_close = [](const char* path, const char* mode) {
    dos_file* f = file_open(path, mode);
    ASSERT_NE(f, nullptr) << path;
    file_close(f);
  };
  EXPECT_EQ(playing.seen, 0u);
  read_list(2);
  open_close("C:\\A.TXT", "r"); // not what the list's last line named
  EXPECT_EQ(playing.seen, 0u);
  open_close("C:\\B.TXT", "rb"); // not opened as a script is
  EXPECT_EQ(playing.seen, 0u);
  open_close("C:\\B.TXT", "r");
  EXPECT_EQ(playing.path, "C:\\B.TXT");
  EXPECT_EQ(playing.entry, 1);
  EXPECT_EQ(playing.seen, 1u);
  open_close("C:\\B.TXT", "r"); // the same script opened again is no change
  EXPECT_EQ(playing.seen, 1u);

  read_list(1);
  dos_file* script = file_open("C:\\A.TXT", "r");
  EXPECT_EQ(playing.path, "C:\\A.TXT");
  EXPECT_EQ(playing.entry, 0);
  EXPECT_EQ(playing.seen, 2u);
  // Lines read from the script while it plays name nothing.
  char line[64];
  ASSERT_NE(file_gets(line, sizeof line, script), nullptr);
  file_close(script);
  EXPECT_EQ(file_open("C:\\-k", "r"), nullptr);
  EXPECT_EQ(playing.seen, 2u);
}

TEST(PlatformScopeTest, FreeFunctionsFollowTheInstalledPlatform) {
  EXPECT_EQ(vistrell::host::installed_platform(), nullptr);
  EXPECT_EQ(file_open("A:\\X", "r"), nullptr);
  EXPECT_EQ(far_alloc(16), nullptr);
  far_free(nullptr);
  ASSERT_NE(screen_memory(), nullptr);
  screen_memory()[SCREEN_BYTES - 1] = 1; // the dummy block is writable

  Platform outer, inner;
  {
    PlatformScope a(outer);
    EXPECT_EQ(screen_memory(), outer.screen().data());
    {
      PlatformScope b(inner);
      EXPECT_EQ(screen_memory(), inner.screen().data());
      void* block = far_alloc(100);
      EXPECT_EQ(inner.heap().in_use(), 100u);
      far_free(block);
    }
    EXPECT_EQ(vistrell::host::installed_platform(), &outer);
  }
  EXPECT_EQ(vistrell::host::installed_platform(), nullptr);
}

} // namespace
