// UTF-8 text as a JSON string literal: quotes and backslashes escaped,
// control bytes as their short escapes or \u00XX. For the trace's JSON
// lines, the checker's findings and the browser site's manifest.
#pragma once
#include "host/host_only.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vistrell::host {

inline std::string json_text(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    default:
      if (u < 0x20 || u == 0x7F) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
        out += buffer;
      } else {
        out += c;
      }
    }
  }
  out += '"';
  return out;
}

} // namespace vistrell::host
