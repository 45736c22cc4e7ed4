// Recordings of the panel on the virtual clock: a frame for each change of
// the screen, each lasting until the next change.
//
// Two kinds, chosen by the path:
// - FILE.gif: an animated GIF (giflib) that loops. Its delays are in
//   hundredths of a second: every frame's end time is rounded to that
//   grid from the exact times, and its delay is its rounded end minus its
//   rounded start, so the delays add up to the movie's length without
//   drift. A frame shorter than half a hundredth may vanish that way.
// - DIR/ (a trailing slash, or an existing folder): frame-000001.png ...,
//   frames.ffconcat (the timing, exact to the millisecond, for ffmpeg's
//   concat reader) and tones.wav (the tones at their times, as long as the
//   recording at least).
// Frames are written as they end: memory stays at two panels whatever the
// length. Every file is written under a temporary name and renamed when
// whole.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/common/panel_colours.h"
#include "host/sound/wav_file.h"

namespace vistrell::host {

struct RecordOptions {
  int scale = 1; // each panel pixel as scale x scale pixels (1-16)
  PanelColours colours = grey_panel_colours;
};

// The 640 x 240 visible levels of a screen, one byte a pixel.
using PanelLevels = std::vector<uint8_t>;

// Where the frames go, each whole with its exact start and end.
class FrameSink {
public:
  virtual ~FrameSink() = default;
  // A frame that showed from start_ms to end_ms (end_ms > start_ms).
  virtual bool frame(const PanelLevels& levels, uint64_t start_ms, uint64_t end_ms,
                     std::string* error) = 0;
  // The recording ended at end_ms; the tones that sounded during it.
  virtual bool finish(uint64_t end_ms, const std::vector<TimedTone>& tones, std::string* error) = 0;
  // Frames written so far.
  virtual uint64_t frames() const = 0;
};

class Recorder {
public:
  // A recorder for `path`: a folder when it ends in "/" or is one (created
  // when missing, in an existing folder), else a GIF file. nullptr with one
  // line in *error when it cannot be started.
  static std::unique_ptr<Recorder> open(const std::filesystem::path& path,
                                        const RecordOptions& options, std::string* error);
  explicit Recorder(std::unique_ptr<FrameSink> sink) : sink_(std::move(sink)) {}

  // Whether `path` names a folder of frames rather than a GIF file.
  static bool names_folder(const std::filesystem::path& path);

  // The screen (61440 bytes) at t_ms, after each dispatched message. A
  // change of the visible panel ends the frame shown so far. The first
  // look starts the recording at 0.
  void watch(uint64_t t_ms, const uint8_t* screen);
  // Ends the last frame at end_ms (the screen then is looked at first) and
  // finishes the files. false with one line in *error; after a failed
  // frame the first failure is reported.
  bool finish(uint64_t end_ms, const uint8_t* screen, const std::vector<TimedTone>& tones,
              std::string* error);
  uint64_t frames() const { return sink_->frames(); }

private:
  void end_frame(uint64_t t_ms);

  std::unique_ptr<FrameSink> sink_;
  std::vector<uint8_t> shown_; // the screen bytes of the frame being shown
  uint64_t start_ms_ = 0;      // when it began
  std::string failure_;        // the first write that failed
};

// The sinks, for tests and for open().
std::unique_ptr<FrameSink> gif_sink(const std::filesystem::path& file, const RecordOptions& options,
                                    std::string* error);
std::unique_ptr<FrameSink> frame_folder_sink(const std::filesystem::path& folder,
                                             const RecordOptions& options, std::string* error);

} // namespace vistrell::host
