/*
 * Holds code page 932 as two sorted arrays of pairs, one for each direction, and converts text by
 * binary search in them. encode sorts and writes both arrays; parse reads them back and refuses
 * any that are not strictly ascending, which the searches depend on. The text conversions go
 * character by character through code_point and code_of, with UTF-8 coded and decoded by the
 * helpers here.
 */
#include "host/common/cp932_table.h"

#include <algorithm>

namespace vistrell::host {
namespace {

constexpr char tag[] = "VCP932T1";
// Leaves out the terminating NUL, so the tag takes eight bytes in the file.
constexpr std::size_t tag_size = sizeof tag - 1;

void put_u16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

// Starts at the highest byte and shifts down: 34 12 gives 0x12, then 0x1234. The caller must have
// checked that n bytes are there.
uint32_t get_le(std::string_view bytes, std::size_t pos, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(bytes[pos + static_cast<std::size_t>(i)]);
  return v;
}

std::optional<uint16_t> find(const std::vector<std::pair<uint16_t, uint16_t>>& pairs,
                             uint32_t key) {
  // Keys are 16 bits wide, so a code point such as U+1F600 has no entry.
  if (key > 0xFFFF) return std::nullopt;
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const auto& p, uint32_t k) { return p.first < k; });
  if (it == pairs.end() || it->first != key) return std::nullopt;
  return it->second;
}

void append_utf8(std::string& out, char32_t cp) {
  const auto c = static_cast<uint32_t>(cp);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+3042 splits into 3, 01 and 02 (hex), giving E3 81 82.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next code point of UTF-8 text at pos (advanced); std::nullopt for a
// byte sequence that is not UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& pos) {
  // pos must be inside the text. It moves only on success, past the whole sequence.
  const auto b0 = static_cast<uint8_t>(s[pos]);
  int extra = 0;
  uint32_t cp = 0;
  uint32_t least = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    // least is the smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    extra = 1, cp = b0 & 0x1Fu, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0Fu, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // The lead byte counts too: with extra = 2, at least three bytes must remain.
  if (s.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (b & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

} // namespace

// Both lists are taken by value because they are sorted here. A key given twice is written twice,
// and parse then refuses the table.
std::string Cp932Table::encode(std::vector<std::pair<uint16_t, uint16_t>> to_unicode,
                               std::vector<std::pair<uint16_t, uint16_t>> from_unicode) {
  std::sort(to_unicode.begin(), to_unicode.end());
  std::sort(from_unicode.begin(), from_unicode.end());
  std::string out(tag, tag_size);
  for (const auto* pairs : {&to_unicode, &from_unicode}) {
    const auto n = static_cast<uint32_t>(pairs->size());
    // Low half first makes a little-endian u32: 0x12345 is written as 45 23 01 00.
    put_u16(out, n & 0xFFFF);
    put_u16(out, n >> 16);
    for (const auto& [a, b] : *pairs) {
      put_u16(out, a);
      put_u16(out, b);
    }
  }
  return out;
}

std::optional<Cp932Table> Cp932Table::parse(std::string_view bytes, std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<Cp932Table> {
    if (error) *error = std::string("code page 932 table: ") + why;
    return std::nullopt;
  };
  if (bytes.size() < tag_size || bytes.substr(0, tag_size) != std::string_view(tag, tag_size))
    return fail("not a code page 932 table");
  Cp932Table table;
  std::size_t pos = tag_size;
  for (auto* pairs : {&table.to_unicode_, &table.from_unicode_}) {
    if (bytes.size() - pos < 4) return fail("cut short");
    const uint32_t n = get_le(bytes, pos, 4);
    pos += 4;
    // Dividing the bytes left, instead of multiplying n by 4, cannot overflow, and it bounds the
    // reserve below by the real size of the input.
    if ((bytes.size() - pos) / 4 < n) return fail("cut short");
    pairs->reserve(n);
    for (uint32_t i = 0; i < n; ++i, pos += 4) {
      const auto a = static_cast<uint16_t>(get_le(bytes, pos, 2));
      // Equal keys are refused as well as descending ones, so a search has at most one match.
      if (!pairs->empty() && pairs->back().first >= a) return fail("pairs out of order");
      pairs->emplace_back(a, static_cast<uint16_t>(get_le(bytes, pos + 2, 2)));
    }
  }
  if (pos != bytes.size()) return fail("bytes after the end");
  return table;
}

std::optional<char32_t> Cp932Table::code_point(uint16_t code) const {
  const auto cp = find(to_unicode_, code);
  if (!cp) return std::nullopt;
  return *cp;
}

std::optional<uint16_t> Cp932Table::code_of(char32_t code_point) const {
  return find(from_unicode_, static_cast<uint32_t>(code_point));
}

std::optional<std::string> Cp932Table::to_utf8(std::string_view cp932, bool strict,
                                               std::string_view replacement) const {
  std::string out;
  std::size_t pos = 0;
  while (pos < cp932.size()) {
    const auto b0 = static_cast<uint8_t>(cp932[pos]);
    // The table itself tells single bytes from lead bytes, without a range test. For 82 A0, 82 has
    // no entry alone, so 0x82A0 is looked up and gives U+3042.
    std::optional<char32_t> cp = code_point(b0);
    std::size_t length = 1;
    if (!cp && pos + 1 < cp932.size()) {
      // A byte that is no character alone may start a pair.
      cp = code_point(static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(cp932[pos + 1])));
      length = 2;
    }
    if (!cp) {
      if (strict) return std::nullopt;
      out += replacement;
      // One byte is passed over even when a pair was tried, so the second byte gets its own turn.
      ++pos;
      continue;
    }
    append_utf8(out, *cp);
    pos += length;
  }
  return out;
}

std::optional<std::string> Cp932Table::from_utf8(std::string_view utf8) const {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_utf8(utf8, pos);
    if (!cp) return std::nullopt;
    const auto code = code_of(*cp);
    if (!code) return std::nullopt;
    // A code above 0xFF is a pair and goes out lead byte first; 0x41 goes out as one byte.
    if (*code > 0xFF) out += static_cast<char>(*code >> 8);
    out += static_cast<char>(*code & 0xFF);
  }
  return out;
}

char32_t Cp932Table::char_to_utf32(std::string_view one_char) const {
  if (one_char.empty()) return 0;
  const auto b0 = static_cast<uint8_t>(one_char[0]);
  // 41 42 gives U+0041, but 41 82 gives 0, because 82 is only the start of a character.
  if (const auto cp = code_point(b0)) {
    // Two characters given: both must convert, as in one iconv call.
    if (one_char.size() >= 2 && !code_point(static_cast<uint8_t>(one_char[1]))) return 0;
    return *cp;
  }
  if (one_char.size() < 2) return 0;
  return code_point(static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(one_char[1]))).value_or(0);
}

} // namespace vistrell::host
