// Code page 932 <-> UTF-8 through glibc iconv.
#include "host/common/cp932.h"

#include <cerrno>
#include <vector>

namespace vistrell::host {

IconvHandle::IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (valid()) iconv_close(handle_);
}

std::optional<std::string> IconvHandle::convert(std::string_view in) {
  if (!valid()) return std::nullopt;
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  std::vector<char> source(in.begin(), in.end());  // iconv wants a mutable pointer
  char* src = source.data();
  std::size_t src_left = source.size();
  char chunk[256];
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof chunk;
    const std::size_t r = iconv(handle_, &src, &src_left, &dst, &dst_left);
    out.append(chunk, sizeof chunk - dst_left);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  // Flush any shift state (none for these encodings, but harmless).
  char* dst = chunk;
  std::size_t dst_left = sizeof chunk;
  if (iconv(handle_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.append(chunk, sizeof chunk - dst_left);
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

}  // namespace vistrell::host
