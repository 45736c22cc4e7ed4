// The recorder: frames for changes of the screen, GIF delays on the
// hundredths grid without drift, the frame folder's timing file and tones.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "host/record/recorder.h"
#include "tests/support/temp_drives.h"

namespace vistrell::host {
namespace {
namespace fs = std::filesystem;

// A screen all of one level; the invisible bytes of each row set apart.
std::vector<uint8_t> screen_of(uint8_t level, uint8_t hidden = 0) {
  std::vector<uint8_t> s(61440, static_cast<uint8_t>(level * 0x55));
  for (std::size_t y = 0; y < 240; ++y)
    std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(y * 256 + 160), 96, hidden);
  return s;
}

struct GifFrames {
  int width = 0, height = 0;
  std::vector<int> delays;                    // hundredths
  std::vector<std::vector<uint8_t>> canvases; // what is shown after each frame (colour indices)
  bool loops = false;
};

GifFrames read_gif(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  GifFrames out;
  if (gif == nullptr) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  std::vector<uint8_t> canvas(static_cast<std::size_t>(out.width * out.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.delays.push_back(control.DelayTime);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        canvas[static_cast<std::size_t>((d.Top + y) * out.width + d.Left + x)] =
            image.RasterBits[static_cast<std::size_t>(y * d.Width + x)];
    out.canvases.push_back(canvas);
  }
  // The loop block comes before the first image, so it is read as one of its blocks.
  for (int i = 0; gif->ImageCount > 0 && i < gif->SavedImages[0].ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = gif->SavedImages[0].ExtensionBlocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
      out.loops = true;
  }
  DGifCloseFile(gif, &error);
  return out;
}

int total(const std::vector<int>& delays) {
  int sum = 0;
  for (int d : delays)
    sum += d;
  return sum;
}

// A thousand frames of 33 ms: each delay is 3 or 4 hundredths as the exact
// ends fall, and they add up to exactly 33 seconds.
TEST(Recorder, GifDelaysDoNotDriftOverALongMovie) {
  test::TempDrives temp("vistrell-record");
  const fs::path gif = temp.root() / "long.gif";
  std::string error;
  auto recorder = Recorder::open(gif, {}, &error);
  ASSERT_TRUE(recorder) << error;
  const auto a = screen_of(0);
  auto b = a;
  b[0] = 0xFF; // four pixels change: small frames
  recorder->watch(0, a.data());
  for (uint64_t i = 1; i < 1000; ++i)
    recorder->watch(i * 33, i % 2 ? b.data() : a.data());
  ASSERT_TRUE(recorder->finish(33'000, b.data(), {}, &error)) << error;
  const GifFrames frames = read_gif(gif);
  ASSERT_EQ(frames.delays.size(), 1000u);
  EXPECT_EQ(total(frames.delays), 3300);
  for (std::size_t i = 0; i < frames.delays.size(); ++i) {
    const int exact_end = static_cast<int>((i + 1) * 33);
    const int exact_start = static_cast<int>(i * 33);
    EXPECT_EQ(frames.delays[i], (exact_end + 5) / 10 - (exact_start + 5) / 10) << i;
  }
  EXPECT_TRUE(frames.loops);
}

// Only changes of the visible panel make frames; a frame too short for the
// grid gives way to the next; the canvas after each frame is the screen;
// the scale repeats pixels; the tint picks the palette.
TEST(Recorder, FramesFollowVisibleChanges) {
  test::TempDrives temp("vistrell-record");
  const fs::path gif = temp.root() / "short.gif";
  std::string error;
  RecordOptions options;
  options.scale = 2;
  options.colours = lcd_panel_colours;
  auto recorder = Recorder::open(gif, options, &error);
  ASSERT_TRUE(recorder) << error;
  const auto white = screen_of(0), grey = screen_of(1), black = screen_of(3);
  const auto white_hidden = screen_of(0, 0xAA); // the same panel, other bytes beyond it
  auto corner = white;
  corner[0] = 0xFF; // four black pixels at the top left
  recorder->watch(0, white.data());
  recorder->watch(500, white_hidden.data()); // no frame
  recorder->watch(1000, grey.data());
  recorder->watch(1002, black.data()); // grey lasted 2 ms: not a hundredth
  recorder->watch(1500, corner.data());
  ASSERT_TRUE(recorder->finish(2000, corner.data(), {}, &error)) << error;
  const GifFrames frames = read_gif(gif);
  EXPECT_EQ(frames.width, 1280);
  EXPECT_EQ(frames.height, 480);
  EXPECT_EQ(frames.delays, (std::vector<int>{100, 50, 50}));
  ASSERT_EQ(frames.canvases.size(), 3u);
  EXPECT_EQ(frames.canvases[1][0], 3);
  EXPECT_EQ(frames.canvases[2][7], 3); // the corner, doubled: pixels 0-7 of row 0
  EXPECT_EQ(frames.canvases[2][8], 0);
  EXPECT_EQ(frames.canvases[2][1280 + 7], 3);
  EXPECT_EQ(frames.canvases[2][1280 + 8], 0);

  int code = 0;
  GifFileType* file = DGifOpenFileName(gif.c_str(), &code);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->SColorMap, nullptr);
  const GifColorType paper = file->SColorMap->Colors[0];
  EXPECT_EQ((paper.Red << 16) | (paper.Green << 8) | paper.Blue,
            static_cast<int>(lcd_panel_colours[0]));
  DGifCloseFile(file, &code);
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The folder: numbered frames, their exact durations for ffmpeg's concat
// reader (the last file named again), and the tones at their times for as
// long as the recording.
TEST(Recorder, FrameFolderTimingAndTones) {
  test::TempDrives temp("vistrell-record");
  const fs::path folder = temp.root() / "frames/";
  std::string error;
  auto recorder = Recorder::open(folder, {}, &error);
  ASSERT_TRUE(recorder) << error;
  const auto white = screen_of(0), black = screen_of(3);
  recorder->watch(0, white.data());
  recorder->watch(1234, black.data());
  const std::vector<TimedTone> tones = {{1000, {440, 182}}}; // ten seconds from 1 s
  ASSERT_TRUE(recorder->finish(2500, black.data(), tones, &error)) << error;
  EXPECT_EQ(slurp(folder / "frames.ffconcat"), "ffconcat version 1.0\n"
                                               "file 'frame-000001.png'\nduration 1.234\n"
                                               "file 'frame-000002.png'\nduration 1.266\n"
                                               "file 'frame-000002.png'\n");
  EXPECT_TRUE(fs::is_regular_file(folder / "frame-000001.png"));
  EXPECT_TRUE(fs::is_regular_file(folder / "frame-000002.png"));
  EXPECT_FALSE(fs::exists(folder / "frame-000003.png"));
  // 1 s of silence, then the tone's 10 s: 11 s of 16-bit samples.
  const std::string wav = slurp(folder / "tones.wav");
  ASSERT_EQ(wav.size(), 44u + 2u * 22050u * 11u);
  EXPECT_EQ(wav[44 + 2 * 22049], 0);
  EXPECT_NE(wav[44 + 2 * 22050 + 1], 0); // the first sample of the tone
}

// A recording with no frame, or that cannot be started, says so and
// leaves no file behind.
TEST(Recorder, NothingRecordedLeavesNoFile) {
  test::TempDrives temp("vistrell-record");
  const fs::path gif = temp.root() / "none.gif";
  std::string error;
  auto recorder = Recorder::open(gif, {}, &error);
  ASSERT_TRUE(recorder) << error;
  const auto white = screen_of(0);
  recorder->watch(0, white.data());
  EXPECT_FALSE(recorder->finish(0, white.data(), {}, &error));
  EXPECT_EQ(error, gif.string() + ": no frame was recorded");
  EXPECT_TRUE(fs::is_empty(temp.root()));
  EXPECT_FALSE(Recorder::open(temp.root() / "no" / "such.gif", {}, &error));
  EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace vistrell::host
