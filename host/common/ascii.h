// ASCII case for names the handheld matches without regard to case (drive
// letters, file names, class and bitmap names); other bytes pass as they are,
// so code page 932 text is never touched.
#pragma once
#include "host/host_only.h"

#include <string>
#include <string_view>

namespace vistrell::host {

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = ascii_upper(c);
  return out;
}

constexpr bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

} // namespace vistrell::host
