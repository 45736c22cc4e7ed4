// The command line's parser, the events format, seconds, the contact sheet
// and the picture encoders.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "host/cli/contact_sheet.h"
#include "host/cli/options.h"
#include "host/frontend/key_guide.h"
#include "host/tools/picture_encoders.h"

namespace vistrell::host {
namespace {

std::optional<CommandLine> parse(std::vector<std::string_view> args, std::string* error) {
  return parse_command_line(args, error);
}

TEST(Seconds, Table) {
  const struct {
    const char* text;
    std::optional<uint64_t> ms;
  } cases[] = {{"0", 0},         {"12", 12000}, {"0.5", 500},  {"1.25", 1250}, {".5", 500},
               {"2.0005", 2000}, {"", {}},      {".", {}},     {"1.", {}},     {"-1", {}},
               {"+1", {}},       {"1e3", {}},   {"1.2.3", {}}, {"abc", {}},    {"1 ", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(parse_seconds(c.text), c.ms) << '"' << c.text << '"';
}

TEST(CommandLineParser, GoodOptions) {
  std::string error;
  const auto cl = parse({"--drive",
                         "a=/tmp",
                         "--drive=D=/",
                         "--program",
                         "D:\\VISTR12.EXE",
                         "--headless",
                         "--events",
                         "-",
                         "--until",
                         "2.5",
                         "--snapshot",
                         "1.5=x.bin",
                         "--snapshot=end=y.png",
                         "--battery",
                         "4",
                         "--far-heap",
                         "100000",
                         "--scale",
                         "3",
                         "--aspect",
                         "tall",
                         "--tint=lcd",
                         "--sheet-every",
                         "0.5",
                         "--remember"},
                        &error);
  ASSERT_TRUE(cl) << error;
  ASSERT_EQ(cl->drives.size(), 2u);
  EXPECT_EQ(cl->drives[0].first, 'A');
  EXPECT_EQ(cl->drives[1].second, "/");
  EXPECT_EQ(cl->program, "D:\\VISTR12.EXE");
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->events, "-");
  EXPECT_EQ(cl->until_ms, 2500u);
  ASSERT_EQ(cl->snapshots.size(), 2u);
  EXPECT_EQ(cl->snapshots[0].t_ms, 1500u);
  EXPECT_EQ(cl->snapshots[0].format, SnapshotFormat::bin);
  EXPECT_FALSE(cl->snapshots[1].t_ms);
  EXPECT_EQ(cl->snapshots[1].format, SnapshotFormat::png);
  EXPECT_EQ(cl->battery, 4);
  EXPECT_EQ(cl->far_heap, 100000u);
  EXPECT_EQ(cl->window.scale, 3);
  EXPECT_EQ(cl->window.aspect, Aspect::tall);
  EXPECT_EQ(cl->window.tint, Tint::lcd);
  EXPECT_EQ(cl->sheet_every_ms, 500u);
  EXPECT_TRUE(cl->remember);
}

// Arguments that are no options are what to play, in their order, among
// the options; --record takes a GIF or a folder (made when missing).
TEST(CommandLineParser, PathsAndRecording) {
  std::string error;
  const auto cl = parse(
      {"pics", "--delay", "2.5", "a=b.png", "--record", "/tmp/new-folder/", "--record-scale=3"},
      &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->paths, (std::vector<std::filesystem::path>{"pics", "a=b.png"}));
  EXPECT_EQ(cl->delay_ms, 2500u);
  EXPECT_EQ(cl->record, std::filesystem::path("/tmp/new-folder/"));
  EXPECT_EQ(cl->record_scale, 3);
  const std::vector<std::vector<std::string_view>> bad = {
      {"--record", "movie.mp4"},        // neither .gif nor a folder
      {"--record", "/no/such/x.gif"},   // no folder for it
      {"--record", "/no/such/frames/"}, // a folder only in one that exists
      {"--record-scale", "17"},         {"--delay", "0.05"}, {"--delay", "601"},
  };
  for (const auto& args : bad) {
    EXPECT_FALSE(parse(args, &error)) << args[1];
    EXPECT_EQ(error.rfind(std::string(args[0]) + ": ", 0), 0u) << error;
  }
}

TEST(CommandLineParser, Defaults) {
  std::string error;
  const auto cl = parse({}, &error);
  ASSERT_TRUE(cl);
  EXPECT_EQ(cl->program, default_program_path);
  EXPECT_FALSE(cl->headless);
  EXPECT_TRUE(cl->drives.empty());
  EXPECT_EQ(cl->sheet_every_ms, default_sheet_every_ms);
  EXPECT_FALSE(cl->remember);
  // Not given: the window takes them from its settings file.
  EXPECT_EQ(cl->window.scale, 0);
  EXPECT_FALSE(cl->window.aspect);
  EXPECT_FALSE(cl->window.tint);
  EXPECT_TRUE(parse({"--help"}, &error)->help);
}

TEST(CommandLineParser, HelpListsTheWindowsKeysFromTheirTable) {
  const std::string help = usage_text();
  for (const std::string& line : key_guide_text(30, 80))
    EXPECT_NE(help.find(line + "\n"), std::string::npos) << line;
  EXPECT_NE(help.find("Ctrl+Q"), std::string::npos);
}

TEST(CommandLineParser, BadOptionsGiveOneLine) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--bogus"},
      {"--drive"},
      {"--drive", "AB"},
      {"--drive", "1=/tmp"},
      {"--drive", "A=/tmp", "--drive", "a=/"},
      {"--program", ""},
      {"--until", "soon"},
      {"--until"},
      {"--snapshot", "1=x.gif"},
      {"--snapshot", "x.png"},
      {"--snapshot", "later=x.png"},
      {"--snapshot", "1=/no/such/folder/x.png"},
      {"--trace", "/no/such/folder/t.json"},
      {"--battery", "5"},
      {"--battery", "-1"},
      {"--far-heap", "lots"},
      {"--scale", "0"},
      {"--aspect", "wide"},
      {"--tint", "blue"},
      {"--keymap", "/no/such/keymap"},
      {"--sheet-every", "0"},
      {"--headless=yes"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parse(args, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(EventsFormat, GoodLines) {
  std::string error;
  const auto events = parse_events("# a comment\n\n0.5 ENTER\n1 f1+shift+ctrl   # slot 30\r\n2 "
                                   "pgdn+CTRL\n3 BACK\n 4\tclose\n5 title\n",
                                   "e", &error);
  ASSERT_TRUE(events) << error;
  ASSERT_EQ(events->size(), 6u);
  EXPECT_EQ((*events)[0].t_ms, 500u);
  EXPECT_EQ((*events)[0].key, KEY_ENTER);
  EXPECT_EQ((*events)[1].key, KEY_F1);
  EXPECT_TRUE((*events)[1].shift && (*events)[1].ctrl);
  EXPECT_TRUE((*events)[2].ctrl && !(*events)[2].shift);
  EXPECT_EQ((*events)[3].kind, InputEvent::Back);
  EXPECT_EQ((*events)[4].kind, InputEvent::Close);
  EXPECT_EQ((*events)[4].t_ms, 4000u);
  EXPECT_EQ((*events)[5].key, KEY_TITLE);
}

TEST(EventsFormat, BadLinesNameFileAndLine) {
  const struct {
    const char* text;
    const char* message_start;
  } cases[] = {
      {"1 ENTER\nENTER\n", "events f:2: "},  {"x ENTER\n", "events f:1: "},
      {"1 SPACE\n", "events f:1: "},         {"1 F11\n", "events f:1: "},
      {"1 ENTER+ALT\n", "events f:1: "},     {"1 ENTER+SHIFT+SHIFT\n", "events f:1: "},
      {"\n\n1 ENTER ESC\n", "events f:3: "}, {"-1 ENTER\n", "events f:1: "},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_events(c.text, "f", &error)) << c.text;
    EXPECT_TRUE(error.starts_with(c.message_start)) << error;
  }
}

TEST(EventsFormat, UnreadableFile) {
  std::string error;
  EXPECT_FALSE(read_events("/no/such/events", &error));
  EXPECT_EQ(error, "events /no/such/events: cannot be read (No such file or directory)");
  EXPECT_FALSE(read_events("/dev/zero", &error)); // refused, not read without end
  EXPECT_EQ(error, "events /dev/zero: cannot be read (not a regular file)");
}

TEST(ContactSheet, GridOfHalfPanels) {
  std::vector<uint8_t> screen(61440, 0); // white
  ContactSheet sheet;
  for (int i = 0; i < 5; ++i)
    sheet.add(screen.data(), static_cast<uint64_t>(i) * 2000);
  screen.assign(61440, 0xFF); // black
  sheet.add(screen.data(), 10500);
  EXPECT_EQ(sheet.width(), 4 * (320 + 4) + 4);
  EXPECT_EQ(sheet.height(), 2 * (120 + 4) + 4);
  const auto pixels = sheet.compose();
  const auto at = [&](int x, int y) {
    return pixels[static_cast<std::size_t>(y * sheet.width() + x)];
  };
  EXPECT_EQ(at(4, 4), 255);                     // first cell, white
  EXPECT_EQ(at(4 + 324 + 10, 4 + 124 + 10), 0); // sixth cell, black
  EXPECT_EQ(at(0, 0), 40);                      // the frame around cells
  // Each cell's time at its bottom left, white on black: "0s" in the first
  // cell, whose "0" has a hole in the middle of its left column's right.
  const int label_top = 4 + 120 - 14;
  EXPECT_EQ(at(4 + 1, label_top + 1), 0);         // the box
  EXPECT_EQ(at(4 + 2, label_top + 2), 255);       // top left of "0"
  EXPECT_EQ(at(4 + 2 + 2, label_top + 2 + 4), 0); // the hole of "0"
  EXPECT_EQ(at(4 + 200, label_top + 2), 255);     // beyond the label: the panel
  // "10.5s" in the sixth cell: the top of the "1" is its middle column.
  const int sixth_label = 4 + 124 + 120 - 14;
  EXPECT_EQ(at(4 + 324 + 2, sixth_label + 2), 0);
  EXPECT_EQ(at(4 + 324 + 4, sixth_label + 2), 255);
}

TEST(PictureEncoders, MgbRunLengthRowAndRawSize) {
  const auto raw = encode_mgb(640, 240, MgbCoding::raw, [](int, int) { return uint8_t{0}; });
  EXPECT_EQ(raw.size(), 38412u);
  // Twelve white pixels and four black ones: a run of three zero bytes and one literal.
  const auto rle =
      encode_mgb(16, 1, MgbCoding::run_length, [](int x, int) { return uint8_t(x >= 12 ? 3 : 0); });
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 16, 0,    0, 0, 1,
                                         0, 0, 0, 4, 0,  0x83, 0, 1, 0xFF};
  EXPECT_EQ(rle, expected);
}

TEST(PictureEncoders, BmpHeaderAndStride) {
  const struct {
    int bits;
    std::size_t size;
  } cases[] = {
      {1, 54 + 8 + 4 * 2}, {4, 54 + 64 + 4 * 2}, {8, 54 + 1024 + 4 * 2}, {24, 54 + 0 + 4 * 2}};
  for (const auto& c : cases) {
    const auto bmp = encode_bmp(1, 2, c.bits, {0xFFFFFF}, [](int, int) { return 0u; });
    EXPECT_EQ(bmp.size(), c.size) << c.bits;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], c.bits);
  }
}

} // namespace
} // namespace vistrell::host
