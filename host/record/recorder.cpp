/*
 * Turns successive looks at the screen into timed frames and writes them as a GIF or as a folder
 * of PNG files with timing and tones. Recorder::watch compares each look with the screen it holds;
 * on a visible change end_frame unpacks the held screen into one level a pixel and passes it to
 * the sink with its start and end. The sink deals with it at once, so no list of frames builds up.
 * Recorder::finish has to come last: it ends the frame still showing and lets the sink complete
 * its files.
 */
#include "host/record/recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <optional>

#include "device/geometry.h"
#include "host/common/atomic_file.h"
#include "host/common/png_file.h"
#include "host/common/seconds_text.h"

namespace vistrell::host {
namespace fs = std::filesystem;

namespace {

// Compares 160 of the 256 bytes in each row. A change confined to the hidden 96 starts no new
// frame.
bool visible_equal(const uint8_t* a, const uint8_t* b) {
  for (std::size_t y = 0; y < SCREEN_ROWS; ++y) {
    const std::size_t at = y * SCREEN_ROW_BYTES;
    if (std::memcmp(a + at, b + at, SCREEN_VISIBLE_BYTES) != 0) return false;
  }
  return true;
}

// The hidden bytes are left out, so the rows follow each other closely and pixel (x, y) lies at y
// * 640 + x.
PanelLevels levels_of_screen(const uint8_t* screen) {
  PanelLevels levels(std::size_t{SCREEN_WIDTH} * SCREEN_ROWS);
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x)
      levels[static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(x)] =
          screen_level_at(screen, x, y);
  }
  return levels;
}

// A time on the GIF's grid of hundredths of a second, to the nearest.
uint64_t centiseconds(uint64_t ms) { return (ms + 5) / 10; }

// The rectangle of pixels that differ, in panel pixels.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// Both pictures must hold a full panel. The limits start inside out, so the first differing pixel
// sets all four, and right stays -1 when there is none. A change in columns 10 to 12 gives left 10
// and width 12 - 10 + 1 = 3.
std::optional<Box> changed_box(const PanelLevels& a, const PanelLevels& b) {
  int left = SCREEN_WIDTH, right = -1, top = SCREEN_ROWS, bottom = -1;
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * SCREEN_WIDTH;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (a[row + static_cast<std::size_t>(x)] == b[row + static_cast<std::size_t>(x)]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return Box{left, top, right - left + 1, bottom - top + 1};
}

// An animated GIF streamed through giflib's writer into an AtomicFile.
class GifSink final : public FrameSink {
public:
  GifSink(const fs::path& path, const RecordOptions& options, std::string* error)
      : path_(path), options_(options), file_(path, error) {
    if (file_.file() == nullptr) return;
    int code = 0;
    gif_ = EGifOpen(file_.file(), &GifSink::output, &code);
    if (gif_ == nullptr) {
      *error = path.string() + ": " + GifErrorString(code);
      return;
    }
    // The loop block and the frame delays are GIF89 extensions, so the version is set before the
    // screen descriptor writes the header.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[4];
    for (std::size_t i = 0; i < 4; ++i) {
      const uint32_t c = options.colours[i];
      colours[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8 & 0xFF),
                    static_cast<GifByteType>(c & 0xFF)};
    }
    // giflib takes only colour maps whose size is a power of two. The levels 0 to 3 serve directly
    // as indices into this one. EGifPutScreenDesc makes its own copy, so the map is freed here
    // whatever the outcome.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    const bool ok = map != nullptr &&
                    EGifPutScreenDesc(gif_, SCREEN_WIDTH * options.scale,
                                      SCREEN_ROWS * options.scale, 2, 0, map) == GIF_OK &&
                    put_loop();
    GifFreeMapObject(map);
    if (!ok) *error = why();
  }
  ~GifSink() override {
    // Runs before file_ is destroyed, as closing still writes through its stream. finish clears
    // gif_ so that it is not closed twice.
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }

  bool ready() const { return gif_ != nullptr && file_.file() != nullptr; }

  bool frame(const PanelLevels& levels, uint64_t start_ms, uint64_t end_ms,
             std::string* error) override {
    // Both ends are rounded, not the length, so neighbouring frames meet on the same grid point:
    // 96 to 104 ms becomes 10 to 10 and is left out, and a following frame up to 126 ms becomes 10
    // to 13.
    const uint64_t start = centiseconds(start_ms);
    const uint64_t end = centiseconds(end_ms);
    if (end == start) return true; // too short for the grid: the next frame takes its place
    std::optional<Box> box = Box{0, 0, SCREEN_WIDTH, SCREEN_ROWS};
    // The first image has nothing to build on and covers the whole panel. Later ones are compared
    // with the last frame written, not with one left out as too short, so no change gets lost in
    // between.
    if (!shown_.empty()) box = changed_box(shown_, levels);
    if (!box)
      box = Box{0, 0, 1, 1}; // the same picture again: one unchanged pixel carries the delay
    for (uint64_t left = end - start; left > 0;) {
      // A GIF delay has 16 bits, so a longer time is split: 70000 hundredths become 65535 with the
      // real box and 4465 with one pixel that repeats what is already there.
      const uint64_t delay = std::min<uint64_t>(left, 0xFFFF);
      if (!put_image(levels, *box, static_cast<int>(delay))) {
        *error = why();
        return false;
      }
      left -= delay;
      box = Box{0, 0, 1, 1};
    }
    shown_ = levels;
    return true;
  }

  bool finish(uint64_t, const std::vector<TimedTone>&, std::string* error) override {
    // Frames too short for the grid are not counted, so a recording of 4 ms ends here as well: (4
    // + 5) / 10 is 0.
    if (frames_ == 0) {
      *error = path_.string() + ": no frame was recorded";
      // giflib writes its last bytes through `output` as it closes, so it
      // goes before the file does.
      EGifCloseFile(gif_, nullptr);
      gif_ = nullptr;
      file_.discard();
      return false;
    }
    int code = 0;
    // Closing writes the last bytes of the GIF, so it comes before the commit, which is told of a
    // failure.
    const int closed = EGifCloseFile(gif_, &code);
    gif_ = nullptr;
    return file_.commit(error, closed == GIF_OK ? "" : GifErrorString(code));
  }

  uint64_t frames() const override { return frames_; }

private:
  // The write callback for giflib: UserData is the stream given to EGifOpen, and a count short of
  // `length` tells giflib that the write failed.
  static int output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), out));
  }

  std::string why() const {
    const char* text = GifErrorString(gif_ != nullptr ? gif_->Error : E_GIF_ERR_WRITE_FAILED);
    return path_.string() + ": " + (text != nullptr ? text : "cannot write the GIF");
  }

  // The NETSCAPE2.0 block: play the frames over and over.
  bool put_loop() {
    static const GifByteType name[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, 11, name) == GIF_OK &&
           EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
           EGifPutExtensionTrailer(gif_) == GIF_OK;
  }

  bool put_image(const PanelLevels& levels, Box box, int delay_cs) {
    GraphicsControlBlock control{};
    // Leaves each image in place under the next. The changed boxes rely on this, since pixels
    // outside a box are not sent again.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int scale = options_.scale;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, box.left * scale, box.top * scale, box.width * scale,
                         box.height * scale, false, nullptr) != GIF_OK) {
      return false;
    }
    // One output row, reused for each panel row. With scale 2 and box.left 10 its first two pixels
    // both come from row[10], and the row is then written twice.
    std::vector<GifPixelType> line(static_cast<std::size_t>(box.width * scale));
    for (int y = box.top; y < box.top + box.height; ++y) {
      const uint8_t* row = levels.data() + static_cast<std::size_t>(y) * SCREEN_WIDTH;
      for (int x = 0; x < box.width * scale; ++x)
        line[static_cast<std::size_t>(x)] = row[box.left + x / scale];
      for (int repeat = 0; repeat < scale; ++repeat) {
        if (EGifPutLine(gif_, line.data(), static_cast<int>(line.size())) != GIF_OK) return false;
      }
    }
    ++frames_;
    return true;
  }

  fs::path path_;
  RecordOptions options_;
  AtomicFile file_;
  GifFileType* gif_ = nullptr;
  PanelLevels shown_; // what the GIF shows after the frames written so far
  uint64_t frames_ = 0;
};

// Numbered PNG frames, the timing file for ffmpeg and the tones.
class FrameFolderSink final : public FrameSink {
public:
  FrameFolderSink(const fs::path& folder, const RecordOptions& options, std::string* error)
      : folder_(folder), options_(options), timing_(folder / "frames.ffconcat", error) {
    if (timing_.file() != nullptr) std::fputs("ffconcat version 1.0\n", timing_.file());
  }
  bool ready() const { return timing_.file() != nullptr; }

  bool frame(const PanelLevels& levels, uint64_t start_ms, uint64_t end_ms,
             std::string* error) override {
    // Numbers start at 1. The list gets the bare name without the folder, because the concat
    // reader looks for files relative to the list.
    const std::string name = frame_name(frames_ + 1);
    if (!write_frame(folder_ / name, levels, error)) return false;
    ++frames_;
    last_ = name;
    return std::fprintf(timing_.file(), "file '%s'\nduration %s\n", name.c_str(),
                        seconds_text(end_ms - start_ms).c_str()) > 0;
  }

  bool finish(uint64_t end_ms, const std::vector<TimedTone>& tones, std::string* error) override {
    if (frames_ == 0) {
      *error = folder_.string() + ": no frame was recorded";
      timing_.discard();
      return false;
    }
    // The concat reader takes the last duration only with a file after it.
    std::fprintf(timing_.file(), "file '%s'\n", last_.c_str());
    // The tones are written only once the timing file has been committed.
    if (!timing_.commit(error)) return false;
    return write_timed_tones_wav(folder_ / "tones.wav", tones, end_ms, error);
  }

  uint64_t frames() const override { return frames_; }

private:
  static std::string frame_name(uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
    return name;
  }

  bool write_frame(const fs::path& path, const PanelLevels& levels, std::string* error) const {
    const int scale = options_.scale;
    const int width = SCREEN_WIDTH * scale;
    const int height = SCREEN_ROWS * scale;
    const bool grey = options_.colours == grey_panel_colours;
    // The grey palette takes one byte a pixel, any other three: at scale 2 the buffer holds 1280 *
    // 480 = 614400 bytes or 1843200.
    const std::size_t channels = grey ? 1 : 3;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                channels);
    uint8_t* out = pixels.data();
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = levels.data() + static_cast<std::size_t>(y / scale) * SCREEN_WIDTH;
      for (int x = 0; x < width; ++x) {
        const uint32_t c = options_.colours[row[x / scale]];
        if (grey) {
          *out++ = static_cast<uint8_t>(c & 0xFF);
        } else {
          *out++ = static_cast<uint8_t>(c >> 16);
          *out++ = static_cast<uint8_t>(c >> 8 & 0xFF);
          *out++ = static_cast<uint8_t>(c & 0xFF);
        }
      }
    }
    return grey ? write_png_grey(path, pixels.data(), width, height, error)
                : write_png_rgb(path, pixels.data(), width, height, error);
  }

  fs::path folder_;
  RecordOptions options_;
  AtomicFile timing_;
  uint64_t frames_ = 0;
  std::string last_;
};

} // namespace

std::unique_ptr<FrameSink> gif_sink(const fs::path& file, const RecordOptions& options,
                                    std::string* error) {
  auto sink = std::make_unique<GifSink>(file, options, error);
  if (!sink->ready()) return nullptr;
  return sink;
}

std::unique_ptr<FrameSink> frame_folder_sink(const fs::path& folder, const RecordOptions& options,
                                             std::string* error) {
  std::error_code ec;
  fs::create_directory(folder, ec);
  // Whether create_directory made anything does not matter, only that a folder is there now. It
  // makes just the last part of the path, so a missing parent ends here.
  if (!fs::is_directory(folder, ec)) {
    *error = folder.string() + ": cannot make the folder";
    return nullptr;
  }
  auto sink = std::make_unique<FrameFolderSink>(folder, options, error);
  if (!sink->ready()) return nullptr;
  return sink;
}

// A path with a trailing slash has no filename part, so "out/" names a folder before it exists,
// while "out" does so only once the folder is there.
bool Recorder::names_folder(const fs::path& path) {
  std::error_code ec;
  return !path.has_filename() || fs::is_directory(path, ec);
}

std::unique_ptr<Recorder> Recorder::open(const fs::path& path, const RecordOptions& options,
                                         std::string* error) {
  auto sink =
      names_folder(path) ? frame_folder_sink(path, options, error) : gif_sink(path, options, error);
  if (!sink) return nullptr;
  return std::make_unique<Recorder>(std::move(sink));
}

void Recorder::end_frame(uint64_t t_ms) {
  // A frame without length is not passed on and keeps its start. After a recorded failure nothing
  // more goes to the sink.
  if (t_ms <= start_ms_ || !failure_.empty()) return;
  std::string why;
  if (!sink_->frame(levels_of_screen(shown_.data()), start_ms_, t_ms, &why)) failure_ = why;
  start_ms_ = t_ms;
}

void Recorder::watch(uint64_t t_ms, const uint8_t* screen) {
  if (screen == nullptr) return;
  if (shown_.empty()) {
    shown_.assign(screen, screen + SCREEN_BYTES);
    start_ms_ = 0;
    return;
  }
  // The held copy may keep outdated hidden bytes here; levels_of_screen does not read them.
  if (visible_equal(shown_.data(), screen)) return;
  // A change within the same millisecond replaces the frame before it.
  end_frame(t_ms);
  std::memcpy(shown_.data(), screen, SCREEN_BYTES);
}

bool Recorder::finish(uint64_t end_ms, const uint8_t* screen, const std::vector<TimedTone>& tones,
                      std::string* error) {
  // If the picture has changed by end_ms, watch ends the old frame there and moves start_ms_ to
  // end_ms. end_frame then adds nothing, as the new picture would last 0 ms.
  watch(end_ms, screen);
  end_frame(end_ms);
  // The sink is not finished after a recorded failure, so its commit is not reached.
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  return sink_->finish(end_ms, tones, error);
}

} // namespace vistrell::host
