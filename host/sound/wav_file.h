// Tones as sound: square waves in 16-bit mono PCM.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vistrell::host {

// A tone as the shell is asked for it: pitch in Hz, length in ticks of the
// PC timer (18.2 per second).
struct Tone {
  int16_t pitch_hz;
  int16_t length_ticks;
};

inline constexpr int wav_sample_rate = 22050;
inline constexpr int16_t tone_amplitude = 8000;

// Number of samples a tone lasts at that rate (0 for lengths <= 0).
std::size_t tone_sample_count(Tone tone, int sample_rate);

// Samples first .. first + out.size() - 1 of the tone (counted from its
// start) into out: a square wave, or silence when the pitch is <= 0 or
// above half the sample rate. Samples past the tone's end are not checked.
void tone_samples(Tone tone, int sample_rate, uint64_t first, std::span<int16_t> out);

// Appends the tone's samples to out.
void render_tone(Tone tone, int sample_rate, std::vector<int16_t>& out);

// Tones played one after the other for a sound device's callback: the
// samples are made as the device asks for them, from a bounded list of
// tones waiting, so memory stays the same however long the tones are and
// however many a script asks for. add and fill may run on different threads.
class TonePlayer {
public:
  static constexpr std::size_t max_waiting = 256;

  explicit TonePlayer(int sample_rate) : sample_rate_(sample_rate) {}

  // Queues a tone behind the others; false (and the tone is dropped) when
  // max_waiting tones are already waiting. Tones of no length are skipped.
  bool add(Tone tone);
  // The next samples of the tones, silence once none is left.
  void fill(std::span<int16_t> out);
  // Nothing is playing or waiting.
  bool idle() const;

private:
  const int sample_rate_;
  mutable std::mutex mutex_;
  std::deque<Tone> waiting_;
  Tone playing_{};
  uint64_t played_ = 0; // samples of playing_ already made
  uint64_t length_ = 0; // samples of playing_ in all (0: none playing)
};

// The most samples one WAV file of 16-bit samples can hold.
inline constexpr uint64_t wav_max_samples = (0xFFFFFFFFull - 36) / 2;

// Writes the tones one after the other as a 22050 Hz, 16-bit mono WAV file,
// streamed a stretch at a time through a temporary file renamed on
// success. Tones longer in all than a WAV file holds are refused before
// anything is written. false with one line in *error.
bool write_tones_wav(const std::filesystem::path& path, const std::vector<Tone>& tones,
                     std::string* error);

} // namespace vistrell::host
