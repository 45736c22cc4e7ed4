// Every shell_ function calls its own service, with the argument bytes the
// device would push for what it passes. The gate takes its call words from
// device/services.h; this pins the table against the arguments themselves.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "device/services.h"
#include "shell/shell.h"

namespace {

// Replaces the platform behind the shell_ functions with a recorder and checks what reaches it. A
// test makes a call, device_shell_call stores its call word and arguments in the shared seen list,
// and the test then compares that entry with the service table. The table is also walked the other
// way, so that an entry without a case is noticed. Since seen outlives each test, it has to be
// cleared before the call under check.
struct Seen {
  uint32_t call_word = 0;
  std::vector<shell_arg> args;
};
std::vector<Seen> seen; // every call that reached the platform

} // namespace

// This test is the platform: it answers every call with 0 and notes it.
int32_t device_shell_call(uint32_t call_word, const shell_arg* args, int16_t count) {
  // Copies the arguments so that they can be read after the call has returned. A null args gives
  // an empty range whatever count says, so no null pointer is read.
  seen.push_back(Seen{call_word, std::vector<shell_arg>(args, args + (args ? count : 0))});
  return 0;
}

namespace {

struct Case {
  // Must match the name in the service table exactly: both table tests compare it as text.
  const char* name;
  // The arguments are literals or objects at namespace scope, so the lambdas need no captures.
  std::function<void()> call;
};

// Shared by the cases that pass a record; the recorder above writes nothing into it.
uint8_t record[64];
char text[] = "X";
const window_class_record klass{nullptr, 0, 0, 0, text};
const int16_t rect[4] = {0, 0, 1, 1};
uint32_t size32;
uint16_t w16, h16, f16;

const std::vector<Case>& cases() {
  // Built on first use and shared by both table tests. The numbers passed are arbitrary, as only
  // the byte sizes of the arguments are compared. A new table entry needs a case here, or the
  // coverage test below fails.
  static const std::vector<Case> all = {
      {"shell_dispatch_message", [] { shell_dispatch_message(record); }},
      {"shell_get_message", [] { shell_get_message(record, 0); }},
      {"shell_post_message", [] { shell_post_message(1, 2, 3, 4); }},
      {"shell_post_quit", [] { shell_post_quit(); }},
      {"shell_create_window", [] { shell_create_window(1, text, 0, 0, 0, 0); }},
      {"shell_default_procedure", [] { shell_default_procedure(1, 2, 3, 4); }},
      {"shell_destroy_window", [] { shell_destroy_window(1); }},
      {"shell_register_class", [] { shell_register_class(&klass); }},
      {"shell_unregister_class", [] { shell_unregister_class(text, 1); }},
      {"shell_show_window", [] { shell_show_window(1, 2); }},
      {"shell_kill_timer", [] { shell_kill_timer(1, 2); }},
      {"shell_update_window", [] { shell_update_window(1); }},
      {"shell_set_timer", [] { shell_set_timer(1, 2, 3); }},
      {"shell_begin_paint", [] { shell_begin_paint(1, record); }},
      {"shell_end_paint", [] { shell_end_paint(1, record); }},
      {"shell_window_op_43", [] { shell_window_op_43(1); }},
      {"shell_dc_rect_66", [] { shell_dc_rect_66(1, rect); }},
      {"shell_create_bitmap", [] { shell_create_bitmap(1, 2); }},
      {"shell_delete_bitmap", [] { shell_delete_bitmap(1); }},
      {"shell_get_dc", [] { shell_get_dc(1); }},
      {"shell_release_dc", [] { shell_release_dc(1, 2); }},
      {"shell_set_bitmap_bits", [] { shell_set_bitmap_bits(1, 2); }},
      {"shell_dc_word_72", [] { shell_dc_word_72(1, 2); }},
      {"shell_dc_word_73", [] { shell_dc_word_73(1, 2); }},
      {"shell_dc_word_74", [] { shell_dc_word_74(1, 2); }},
      {"shell_dc_words_75", [] { shell_dc_words_75(1, 2, 0, 0); }},
      {"shell_dc_word_77", [] { shell_dc_word_77(1, 2); }},
      {"shell_blit", [] { shell_blit(1, 2, 3, 4, 5, 6, 7, 8, 9); }},
      {"shell_load_library_bitmap", [] { shell_load_library_bitmap(text, text, record); }},
      {"shell_text_out", [] { shell_text_out(1, 2, 3, text, 1); }},
      {"shell_get_instance", [] { shell_get_instance(); }},
      {"shell_release_instance", [] { shell_release_instance(1); }},
      {"shell_window_call_103", [] { shell_window_call_103(1, 0, 0, 0); }},
      {"shell_set_device_level", [] { shell_set_device_level(1); }},
      {"shell_get_library_bitmap_info",
       [] { shell_get_library_bitmap_info(text, text, &size32, &w16, &h16, &f16); }},
      {"shell_attach_128", [] { shell_attach_128(1, 2); }},
      {"shell_detach_129", [] { shell_detach_129(1); }},
      {"shell_record_130", [] { shell_record_130(1, record); }},
      {"shell_call_132", [] { shell_call_132(); }},
      {"shell_call_133", [] { shell_call_133(); }},
      {"shell_call_141", [] { shell_call_141(); }},
      {"shell_filter_message_142", [] { shell_filter_message_142(record); }},
      {"shell_filter_message_144", [] { shell_filter_message_144(record); }},
      {"shell_get_key_state", [] { shell_get_key_state(1); }},
      {"shell_window_word_156", [] { shell_window_word_156(1, 2); }},
      {"shell_tone", [] { shell_tone(1, 2); }},
      {"shell_get_battery_state", [] { shell_get_battery_state(); }},
      {"shell_switch_178", [] { shell_switch_178(1); }},
  };
  return all;
}

TEST(CallWords, EachFunctionCallsItsServiceWithTheBytesItPushes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Without this, calls from earlier cases would be counted in the size check.
    seen.clear();
    c.call();
    ASSERT_EQ(seen.size(), 1u);
    const device_service_entry* entry = find_device_service(call_word_service(seen[0].call_word));
    // Stops the test before entry is dereferenced; the cases after this one are then not run.
    ASSERT_NE(entry, nullptr);
    // Catches a function that calls another's service even when both push the same number of
    // bytes.
    EXPECT_STREQ(entry->name, c.name);
    // Summed from the recorded argument kinds, independently of the table: kinds of 2 and 4 bytes
    // would give 6.
    unsigned pushed = 0;
    for (const shell_arg& a : seen[0].args)
      pushed += shell_arg_bytes(a.kind);
    EXPECT_EQ(call_word_arg_bytes(seen[0].call_word), pushed);
    // With the check above, this ties three counts together: the arguments, the call word and the
    // table entry.
    EXPECT_EQ(call_word_arg_bytes(seen[0].call_word), entry->arg_bytes);
  }
}

TEST(CallWords, EveryServiceOfTheTableHasAFunction) {
  std::set<std::string> called;
  for (const Case& c : cases())
    called.insert(c.name);
  std::set<uint16_t> numbers;
  for (const device_service_entry& e : device_service_table) {
    EXPECT_TRUE(called.count(e.name)) << e.name;
    // insert gives false in second when the number is already in the set, so a repeat fails here.
    EXPECT_TRUE(numbers.insert(e.number).second) << "number twice: " << e.number;
  }
  // The loop finds table entries without a case; this count also exposes a case whose name is not
  // in the table.
  EXPECT_EQ(called.size(), device_service_count);
}

TEST(CallWords, ErrorToneIsServiceToneWith1400And2) {
  seen.clear();
  error_tone();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(call_word_service(seen[0].call_word), SVC_tone);
  // Has to hold before the two arguments are indexed.
  ASSERT_EQ(seen[0].args.size(), 2u);
  EXPECT_EQ(seen[0].args[0].value, 1400);
  EXPECT_EQ(seen[0].args[1].value, 2);
}

} // namespace
