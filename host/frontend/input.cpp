/*
 * Translates between key names and key codes through one small table, searched from the top in
 * both directions. Names match without regard to ASCII case, and a code missing from the table is
 * spelled as four hex digits.
 */
#include "host/frontend/input.h"

#include <array>
#include <cctype>

#include "host/common/ascii.h"

namespace vistrell::host {

namespace {

struct NamedKey {
  std::string_view name;
  uint16_t code;
};

constexpr std::array<NamedKey, 20> named_keys{{
    {"ENTER", KEY_ENTER},
    {"ESC", KEY_ESC},
    {"HOME", KEY_HOME},
    {"PGUP", KEY_PAGE_UP},
    {"PGDN", KEY_PAGE_DOWN},
    {"LEFT", KEY_LEFT},
    {"RIGHT", KEY_RIGHT},
    {"UP", KEY_UP},
    {"DOWN", KEY_DOWN},
    {"TITLE", KEY_TITLE},
    {"F1", 0x70},
    {"F2", 0x71},
    {"F3", 0x72},
    {"F4", 0x73},
    {"F5", 0x74},
    {"F6", 0x75},
    {"F7", 0x76},
    {"F8", 0x77},
    {"F9", 0x78},
    {"F10", 0x79},
}};

bool same_ignoring_case(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

} // namespace

std::optional<uint16_t> key_code_of(std::string_view name) {
  for (const NamedKey& k : named_keys)
    if (same_ignoring_case(k.name, name)) return k.code;
  return std::nullopt;
}

std::string_view key_name_of(uint16_t code) {
  for (const NamedKey& k : named_keys)
    if (k.code == code) return k.name;
  // The returned view points into this buffer, so it lasts only until the same thread asks for
  // another unnamed code; names from the table stay valid for the whole run.
  static thread_local std::array<char, 8> buffer{};
  constexpr char digits[] = "0123456789ABCDEF";
  buffer = {'0',
            'x',
            digits[(code >> 12) & 15],
            digits[(code >> 8) & 15],
            digits[(code >> 4) & 15],
            digits[code & 15],
            0,
            0};
  return std::string_view(buffer.data(), 6);
}

} // namespace vistrell::host
