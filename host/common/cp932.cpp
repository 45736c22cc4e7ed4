// Code page 932 <-> UTF-8 through glibc iconv.
#include "host/common/cp932.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace vistrell::host {

// iconv_open reports failure by returning -1, which valid() tests; nothing is thrown here.
IconvHandle::IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (valid()) iconv_close(handle_);
}

// Needs a valid descriptor, which both callers check first. Output is gathered through a 256-byte
// chunk: E2BIG only means the chunk is full, and the loop goes on from where iconv moved src. With
// a replacement, the bytes 41 81 give "A" and one replacement, since 81 is a lead byte with
// nothing after it.
std::optional<std::string> IconvHandle::run(std::string_view in, const std::string* replacement) {
  iconv(handle_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
  std::string out;
  std::vector<char> source(in.begin(), in.end()); // iconv wants a mutable pointer
  char* src = source.data();
  std::size_t src_left = source.size();
  char chunk[256];
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof chunk;
    const std::size_t r = iconv(handle_, &src, &src_left, &dst, &dst_left);
    out.append(chunk, sizeof chunk - dst_left);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte that does not convert (or a lead byte at the end).
      if (replacement == nullptr) return std::nullopt;
      out += *replacement;
      // Just one byte is skipped, so the byte after a bad lead byte is tried as a character of its
      // own.
      ++src;
      --src_left;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush any shift state (none for these encodings, but harmless).
  char* dst = chunk;
  std::size_t dst_left = sizeof chunk;
  if (iconv(handle_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1) &&
      replacement == nullptr)
    return std::nullopt;
  out.append(chunk, sizeof chunk - dst_left);
  return out;
}

std::optional<std::string> IconvHandle::convert(std::string_view in) {
  if (!valid()) return std::nullopt;
  return run(in, nullptr);
}

std::string IconvHandle::convert_lenient(std::string_view in, std::string_view replacement) {
  const std::string with(replacement);
  // run gives nullopt only when it has no replacement, so the result can be dereferenced here.
  if (valid()) return *run(in, &with);
  std::string out;
  for (const char c : in)
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      out += with;
  return out;
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
  IconvHandle handle("UTF-8", "CP932");
  return handle.convert(cp932);
}

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
  IconvHandle handle("CP932", "UTF-8");
  return handle.convert(utf8);
}

std::string cp932_text_to_utf8(std::string_view cp932) {
  // A descriptor carries conversion state, so threads cannot share one; run resets it before each
  // text.
  static thread_local IconvHandle handle("UTF-8", "CP932");
  return handle.convert_lenient(cp932, "\xEF\xBF\xBD");
}

char32_t cp932_char_to_utf32(std::string_view one_char) {
  static thread_local IconvHandle handle("UTF-32LE", "CP932");
  if (one_char.empty()) return 0;
  // Naming the byte order keeps iconv from writing a byte order mark, so each character is four
  // bytes. Two single-byte characters, 41 42, give eight bytes, of which the first four are used:
  // U+0041.
  const auto out = handle.convert(one_char.substr(0, 2));
  if (!out || out->size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(out->data());
  return static_cast<char32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                               uint32_t{b[3]} << 24);
}

} // namespace vistrell::host
