#include "host/sound/wav_file.h"

#include <fstream>

namespace vistrell::host {
namespace {

// The PC timer ticks 18.2 times a second: a tick is 10/182 s.
constexpr long long kTicksNumerator = 10;
constexpr long long kTicksDenominator = 182;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (unsigned shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::size_t tone_sample_count(Tone tone, int sample_rate) {
  if (tone.length_ticks <= 0 || sample_rate <= 0) return 0;
  const long long n = tone.length_ticks * kTicksNumerator * sample_rate;
  return static_cast<std::size_t>((n + kTicksDenominator / 2) / kTicksDenominator);
}

void render_tone(Tone tone, int sample_rate, std::vector<int16_t>& out) {
  const std::size_t count = tone_sample_count(tone, sample_rate);
  const bool audible = tone.pitch_hz > 0 && 2LL * tone.pitch_hz <= sample_rate;
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!audible) {
      out.push_back(0);
      continue;
    }
    // Half periods counted from the tone's start: even ones high, odd ones low.
    const long long half = static_cast<long long>(i) * 2 * tone.pitch_hz / sample_rate;
    out.push_back(half % 2 == 0 ? tone_amplitude : static_cast<int16_t>(-tone_amplitude));
  }
}

bool write_tones_wav(const std::filesystem::path& path, const std::vector<Tone>& tones,
                     std::string* error) {
  std::vector<int16_t> samples;
  for (const Tone& t : tones) render_tone(t, wav_sample_rate, samples);
  const unsigned long long data_bytes = samples.size() * 2ULL;
  if (data_bytes > 0xFFFFFFFFULL - 36) {
    if (error) *error = "tones too long for one WAV file";
    return false;
  }
  std::vector<uint8_t> out;
  out.reserve(44 + static_cast<std::size_t>(data_bytes));
  put_tag(out, "RIFF");
  put32(out, static_cast<uint32_t>(36 + data_bytes));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, wav_sample_rate);
  put32(out, wav_sample_rate * 2);  // bytes per second
  put16(out, 2);                    // bytes per frame
  put16(out, 16);                   // bits per sample
  put_tag(out, "data");
  put32(out, static_cast<uint32_t>(data_bytes));
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    if (error) *error = "cannot create " + path.string();
    return false;
  }
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace vistrell::host
