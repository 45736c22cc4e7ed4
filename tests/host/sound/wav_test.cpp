#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "host/sound/wav_file.h"

namespace vistrell::host {
namespace {

uint32_t get32(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16) |
         static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t get16(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

TEST(Tones, SampleCountsFollowTheTimerTicks) {
  struct Case {
    Tone tone;
    std::size_t samples;
  };
  for (const Case& c :
       {Case{{440, 18}, 21808}, Case{{0, 9}, 10904}, Case{{-5, 4}, 4846}, Case{{1000, 0}, 0},
        Case{{1000, -3}, 0}, Case{{20000, 1}, 1212}, Case{{1400, 2}, 2423}}) {
    EXPECT_EQ(tone_sample_count(c.tone, wav_sample_rate), c.samples) << c.tone.pitch_hz;
    std::vector<int16_t> out(3, 7);
    render_tone(c.tone, wav_sample_rate, out);
    EXPECT_EQ(out.size(), 3 + c.samples); // appended
  }
}

TEST(Tones, SquareWaveAndSilence) {
  std::vector<int16_t> out;
  render_tone({441, 1}, wav_sample_rate, out); // half period of 25 samples
  ASSERT_GE(out.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i)
    EXPECT_EQ(out[i], (i / 25) % 2 == 0 ? tone_amplitude : -tone_amplitude) << i;
  for (Tone silent : {Tone{0, 3}, Tone{-1, 3}, Tone{12000, 3}}) {
    std::vector<int16_t> s;
    render_tone(silent, wav_sample_rate, s);
    EXPECT_FALSE(s.empty());
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
  }
}

TEST(Tones, WavFileHeaderAndData) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vistrell_text_" + std::to_string(getpid()) + ".wav");
  const std::vector<Tone> tones = {{440, 18}, {0, 9}, {-5, 4}, {1000, 0}, {1000, -3}, {1400, 2}};
  std::string error;
  ASSERT_TRUE(write_tones_wav(path, tones, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  const uint32_t samples = 21808 + 10904 + 4846 + 2423;
  ASSERT_EQ(d.size(), 44 + 2u * samples);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
  EXPECT_EQ(get32(d, 4), 36 + 2 * samples);
  EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(get32(d, 16), 16u);
  EXPECT_EQ(get16(d, 20), 1);      // PCM
  EXPECT_EQ(get16(d, 22), 1);      // mono
  EXPECT_EQ(get32(d, 24), 22050u); // rate
  EXPECT_EQ(get32(d, 28), 44100u); // bytes per second
  EXPECT_EQ(get16(d, 32), 2);      // frame
  EXPECT_EQ(get16(d, 34), 16);     // bits
  EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
  EXPECT_EQ(get32(d, 40), 2 * samples);
  EXPECT_EQ(static_cast<int16_t>(get16(d, 44)), tone_amplitude);
  // The silent tone follows the first one.
  EXPECT_EQ(get16(d, 44 + 2 * 21808), 0);
  // The data is the tones' samples one after the other, written in stretches.
  std::vector<int16_t> expected;
  for (const Tone& t : tones)
    render_tone(t, wav_sample_rate, expected);
  bool same = true;
  for (std::size_t i = 0; i < expected.size() && same; ++i)
    same = static_cast<int16_t>(get16(d, 44 + 2 * i)) == expected[i];
  EXPECT_TRUE(same);
  EXPECT_FALSE(write_tones_wav("/nonexistent/dir/x.wav", tones, &error));
  EXPECT_FALSE(error.empty());
}

// The device's player makes the same samples as the WAV file, stretch by
// stretch across tone boundaries, then silence; the list of waiting tones
// is bounded, so a script asking for hours of sound costs no memory.
TEST(Tones, PlayerMakesTheSamplesOnDemandFromABoundedList) {
  TonePlayer player(wav_sample_rate);
  EXPECT_TRUE(player.idle());
  const std::vector<Tone> tones = {{441, 1}, {0, 1}, {1000, 0}, {1400, 2}};
  std::vector<int16_t> expected;
  for (const Tone& t : tones) {
    EXPECT_TRUE(player.add(t));
    render_tone(t, wav_sample_rate, expected);
  }
  EXPECT_FALSE(player.idle());
  std::vector<int16_t> got(expected.size() + 500, 7);
  for (std::size_t at = 0; at < got.size(); at += 333)
    player.fill(std::span<int16_t>(got).subspan(at, std::min<std::size_t>(333, got.size() - at)));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end(),
                          [](int16_t v) { return v == 0; }));
  EXPECT_TRUE(player.idle());

  std::size_t accepted = 0;
  for (int i = 0; i < 100'000; ++i)
    accepted += player.add({440, 32767}) ? 1 : 0; // half an hour each
  EXPECT_EQ(accepted, TonePlayer::max_waiting);
  std::vector<int16_t> some(1024);
  player.fill(some);
  EXPECT_TRUE(player.add({440, 1})); // one has started playing: room for one more
}

// Tones that add up to more than a WAV file holds are refused from their
// lengths alone, before anything is rendered or written.
TEST(Tones, TooLongForOneWavFileIsRefusedUpFront) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vistrell_text_long_" + std::to_string(getpid()) + ".wav");
  const uint64_t longest = tone_sample_count({440, 32767}, wav_sample_rate);
  const auto fitting = static_cast<std::size_t>(wav_max_samples / longest);
  std::string error;
  // Many half-hour tones: far more sound than memory or a WAV file holds.
  EXPECT_FALSE(write_tones_wav(path, std::vector<Tone>(100'000, Tone{440, 32767}), &error));
  EXPECT_NE(error.find("longer than one WAV file holds"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
  // One tone more than fits is refused as well.
  EXPECT_FALSE(write_tones_wav(path, std::vector<Tone>(fitting + 1, Tone{440, 32767}), &error));
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace vistrell::host
