// Conversion between code page 932 bytes (the program's texts and paths)
// and the host's UTF-8, through glibc iconv.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace vistrell::host {

// One iconv conversion descriptor, closed when it goes.
class IconvHandle {
public:
  IconvHandle(const char* to, const char* from);
  ~IconvHandle();
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  // Converts all of `in`; std::nullopt when a byte sequence is invalid or
  // incomplete, or when the descriptor could not be opened.
  std::optional<std::string> convert(std::string_view in);
  // Converts all of `in`, putting `replacement` for each byte that does not
  // convert (and for every byte above 0x7F when the descriptor could not
  // be opened).
  std::string convert_lenient(std::string_view in, std::string_view replacement);

private:
  // One pass over `in`; a byte that does not convert gives nullopt, or
  // *replacement when that is given.
  std::optional<std::string> run(std::string_view in, const std::string* replacement);
  iconv_t handle_;
};

// True for a byte that starts a double-byte character of code page 932
// (0x81-0x9F, 0xE0-0xFC); the byte after it, whatever it is, belongs to the
// same character.
constexpr bool cp932_lead_byte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Code page 932 bytes to UTF-8; std::nullopt for bytes that do not convert.
std::optional<std::string> cp932_to_utf8(std::string_view cp932);
// UTF-8 to code page 932 bytes; std::nullopt for text that has no
// code page 932 form.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);

// Code page 932 bytes to UTF-8 for showing: bytes that do not convert
// become U+FFFD. One descriptor a thread, kept.
std::string cp932_text_to_utf8(std::string_view cp932);

// The code point of one code page 932 character (one or two bytes), 0 when
// it does not convert. One descriptor a thread, kept.
char32_t cp932_char_to_utf32(std::string_view one_char);

} // namespace vistrell::host
