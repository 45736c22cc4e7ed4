// The trace of service calls, in memory and as JSON lines.
#include <gtest/gtest.h>
#include <sstream>

#include "tests/support/program_loop.h"
#include "tests/support/test_window.h"

namespace vistrell::host::testing {
namespace {

// Checks how service calls are recorded, both as records in memory and as JSON lines on a stream.
// The first two tests make real calls through a test window and compare what was kept or written.
// The last two feed the string helpers directly: JSON escaping and the conversion of program text
// to UTF-8.
TEST(ShellTrace, RecordsNumbersTextsAndRecords) {
  std::ostringstream json;
  MachineOptions o;
  o.trace_stream = &json;
  auto m = make_machine(std::move(o));
  const uint16_t w = vistrell::test::create_test_window(*m, &TestWindow::procedure);
  const uint16_t c = shell_get_dc(w);
  // "ファイル" and a quote, as the program would pass them.
  const char text[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\"";
  // The length counts bytes, not characters: four two-byte characters and the quote make 9.
  shell_text_out(c, -8, 110, text, 9);
  const int16_t rect[4] = {0, 0, 639, 239};
  shell_dc_rect_66(c, rect);

  const auto texts = m->trace().calls(96);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].name, "shell_text_out");
  EXPECT_EQ(texts[0].number(0), c);
  EXPECT_EQ(texts[0].number(1), -8);
  EXPECT_EQ(texts[0].text(3), "ファイル\"");
  EXPECT_EQ(texts[0].number(4), 9);
  EXPECT_EQ(Trace::to_json(texts[0]),
            "{\"t_ms\":0,\"service\":96,\"name\":\"shell_text_out\",\"args\":[" +
                std::to_string(c) + ",-8,110,\"ファイル\\\"\",9],\"result\":0}");

  const auto rects = m->trace().calls(66);
  ASSERT_EQ(rects.size(), 1u);
  // The rectangle was passed as a real pointer, yet the trace shows it as null.
  EXPECT_TRUE(rects[0].is_null(1));
  EXPECT_NE(json.str().find("\"name\":\"shell_dc_rect_66\",\"args\":[" + std::to_string(c) +
                            ",null],\"result\":0}\n"),
            std::string::npos)
      << json.str();
}

TEST(ShellTrace, LinesFollowTheOrderCallsBeganEvenWhenNested) {
  std::ostringstream json;
  MachineOptions o;
  o.trace_stream = &json;
  // Without records in memory the stream still has to get its lines.
  o.trace_in_memory = false;
  auto m = make_machine(std::move(o));
  TestWindow::reaction = [](const Seen& s) -> std::optional<int32_t> {
    if (s.message == 1) shell_window_word_156(s.window, 0x700); // inside service 6
    return std::nullopt;
  };
  vistrell::test::create_test_window(*m, &TestWindow::procedure);
  EXPECT_TRUE(m->trace().records().empty());
  const std::string out = json.str();
  // The line for service 6 carries its result, known only after the nested 156 has finished, and
  // still comes first. So the inner line cannot go out as soon as its own call returns.
  const auto create = out.find("\"service\":6,");
  const auto inner = out.find("\"service\":156,");
  ASSERT_NE(create, std::string::npos);
  ASSERT_NE(inner, std::string::npos);
  EXPECT_LT(create, inner);
  EXPECT_NE(out.find("\"args\":[" + std::to_string(shell_get_instance()) +
                     ",\"VSHTEST\",0,0,0,0],\"result\":" + std::to_string(m->shell().window())),
            std::string::npos)
      << out;
}

TEST(ShellTrace, JsonStringsAreEscaped) {
  // Control characters without a short escape become four hex digits, while UTF-8 bytes pass
  // through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"a\\b", "\"a\\\\b\""},
      {"q\"", "\"q\\\"\""},
      {"line\r\n", "\"line\\r\\n\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"tab\t", "\"tab\\t\""},
      {"日本", "\"日本\""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(Trace::json_string(in), out);
}

TEST(ShellTrace, Cp932ThatDoesNotConvertBecomesReplacementCharacters) {
  // The 0x82 opens a two-byte character whose second byte is absent, so it alone is replaced and
  // the A before it survives.
  EXPECT_EQ(cp932_text_to_utf8("A\x82"), "A\xEF\xBF\xBD");
  EXPECT_EQ(cp932_text_to_utf8("\xB1"), "ｱ");
  EXPECT_EQ(cp932_text_to_utf8("\x8E\xF3\x90\x4D\x42\x4F\x58"), "受信BOX");
}

} // namespace
} // namespace vistrell::host::testing
