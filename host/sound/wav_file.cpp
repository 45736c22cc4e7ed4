/*
 * Turns tones into 16-bit square waves, for a sound device through TonePlayer, into a vector or
 * into a WAV file. These paths take a tone's length from tone_sample_count and its samples from
 * tone_samples, which works from the sample position alone. A tone can therefore be made in
 * stretches without carrying state or holding it whole. In TonePlayer one mutex guards the list
 * and the play position.
 */
#include "host/sound/wav_file.h"

#include <algorithm>
#include <cstdio>

#include "host/common/atomic_file.h"

namespace vistrell::host {
namespace {

// The PC timer ticks 18.2 times a second: a tick is 10/182 s.
constexpr long long kTicksNumerator = 10;
constexpr long long kTicksDenominator = 182;

// Little-endian fields of the header.
void put16(uint8_t*& out, uint32_t v) {
  *out++ = static_cast<uint8_t>(v & 0xFF);
  *out++ = static_cast<uint8_t>(v >> 8 & 0xFF);
}

void put32(uint8_t*& out, uint32_t v) {
  for (unsigned shift = 0; shift < 32; shift += 8)
    *out++ = static_cast<uint8_t>(v >> shift);
}

// The char[5] parameter takes four-letter literals; their closing null is not written.
void put_tag(uint8_t*& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i)
    *out++ = static_cast<uint8_t>(tag[i]);
}

// Samples rendered at a time while a file is written.
constexpr std::size_t stretch_samples = 8192;

} // namespace

std::size_t tone_sample_count(Tone tone, int sample_rate) {
  if (tone.length_ticks <= 0 || sample_rate <= 0) return 0;
  // Adding half the denominator rounds to the nearest sample. One tick at 22050 Hz: 220500 + 91 =
  // 220591, over 182 gives 1212.
  const long long n = tone.length_ticks * kTicksNumerator * sample_rate;
  return static_cast<std::size_t>((n + kTicksDenominator / 2) / kTicksDenominator);
}

void tone_samples(Tone tone, int sample_rate, uint64_t first, std::span<int16_t> out) {
  // A period needs at least two samples, one high and one low, so at 22050 Hz the highest pitch
  // heard is 11025 Hz.
  const bool audible = tone.pitch_hz > 0 && sample_rate > 0 && 2LL * tone.pitch_hz <= sample_rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!audible) {
      out[i] = 0;
      continue;
    }
    // Half periods counted from the tone's start: even ones high, odd ones low.
    const uint64_t half =
        (first + i) * 2 * static_cast<uint64_t>(tone.pitch_hz) / static_cast<uint64_t>(sample_rate);
    // At 441 Hz and 22050 samples a second a half period is 25 samples: 0 to 24 are high, 25 to 49
    // low.
    out[i] = half % 2 == 0 ? tone_amplitude : static_cast<int16_t>(-tone_amplitude);
  }
}

void render_tone(Tone tone, int sample_rate, std::vector<int16_t>& out) {
  const std::size_t count = tone_sample_count(tone, sample_rate);
  const std::size_t at = out.size();
  // Resizing may move the storage, so the span is taken only afterwards.
  out.resize(at + count);
  tone_samples(tone, sample_rate, 0, std::span<int16_t>(out).subspan(at));
}

bool TonePlayer::add(Tone tone) {
  if (tone_sample_count(tone, sample_rate_) == 0) return true;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_.size() >= max_waiting) return false;
  waiting_.push_back(tone);
  return true;
}

void TonePlayer::fill(std::span<int16_t> out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  while (!out.empty()) {
    // Equal counts mean no tone is in progress. add keeps out tones of zero samples, so each tone
    // taken here moves the loop forward.
    if (played_ == length_) {
      if (waiting_.empty()) {
        std::fill(out.begin(), out.end(), int16_t{0});
        played_ = length_ = 0;
        return;
      }
      playing_ = waiting_.front();
      waiting_.pop_front();
      played_ = 0;
      length_ = tone_sample_count(playing_, sample_rate_);
    }
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(out.size(), length_ - played_));
    // One request may span tones: with 100 samples left and 256 asked for, 100 come from this tone
    // and 156 from what follows.
    tone_samples(playing_, sample_rate_, played_, out.first(n));
    played_ += n;
    out = out.subspan(n);
  }
}

bool TonePlayer::idle() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return played_ == length_ && waiting_.empty();
}

bool write_tones_wav(const std::filesystem::path& path, const std::vector<Tone>& tones,
                     std::string* error) {
  uint64_t samples = 0;
  for (const Tone& t : tones) {
    samples += tone_sample_count(t, wav_sample_rate);
    // This limit keeps 36 + data_bytes within the header's 32-bit size fields.
    if (samples > wav_max_samples) {
      if (error) {
        *error = path.string() + ": the tones last longer than one WAV file holds (" +
                 std::to_string(wav_max_samples / wav_sample_rate / 3600) + " hours)";
      }
      return false;
    }
  }
  const auto data_bytes = static_cast<uint32_t>(samples * 2);
  return write_file_atomically(
      path,
      [&](std::FILE* out, std::string*) {
        uint8_t header[44];
        // Each put call moves h on, so the calls must stay in header order and fill exactly 44
        // bytes.
        uint8_t* h = header;
        put_tag(h, "RIFF");
        // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
        // data.
        put32(h, 36 + data_bytes);
        put_tag(h, "WAVE");
        put_tag(h, "fmt ");
        put32(h, 16);
        put16(h, 1); // PCM
        put16(h, 1); // mono
        put32(h, wav_sample_rate);
        put32(h, wav_sample_rate * 2); // bytes per second
        put16(h, 2);                   // bytes per frame
        put16(h, 16);                  // bits per sample
        put_tag(h, "data");
        put32(h, data_bytes);
        if (std::fwrite(header, 1, sizeof header, out) != sizeof header) return false;
        std::vector<int16_t> stretch(stretch_samples);
        std::vector<uint8_t> bytes(stretch_samples * 2);
        for (const Tone& t : tones) {
          const uint64_t count = tone_sample_count(t, wav_sample_rate);
          for (uint64_t first = 0; first < count; first += stretch_samples) {
            const auto n =
                static_cast<std::size_t>(std::min<uint64_t>(stretch_samples, count - first));
            // Passing first keeps the wave in phase where one stretch meets the next.
            tone_samples(t, wav_sample_rate, first, std::span<int16_t>(stretch.data(), n));
            uint8_t* b = bytes.data();
            for (std::size_t i = 0; i < n; ++i)
              put16(b, static_cast<uint16_t>(stretch[i]));
            if (std::fwrite(bytes.data(), 1, n * 2, out) != n * 2) return false;
          }
        }
        return true;
      },
      error);
}

} // namespace vistrell::host
