// Tones as sound: square waves in 16-bit mono PCM.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// Appends the tone's samples to out: a square wave, or silence when the
// pitch is <= 0 or above half the sample rate.
void render_tone(Tone tone, int sample_rate, std::vector<int16_t>& out);

// Writes the tones one after the other as a 22050 Hz, 16-bit mono WAV file.
bool write_tones_wav(const std::filesystem::path& path, const std::vector<Tone>& tones,
                     std::string* error);

}  // namespace vistrell::host
