#include "checker/findings.h"

#include <cstdio>

namespace vistrell::checker {

const char* severity_name(Severity severity) {
  switch (severity) {
  case Severity::note:
    return "note";
  case Severity::warning:
    return "warning";
  case Severity::error:
    return "error";
  }
  return "error";
}

std::string format_text(const Finding& f) {
  std::string out = f.file;
  if (f.line > 0) {
    out += ":" + std::to_string(f.line);
    if (f.column > 0) out += ":" + std::to_string(f.column);
  }
  out += ": ";
  out += severity_name(f.severity);
  out += ": " + f.message + " [" + f.code + "]";
  return out;
}

namespace {

// A JSON string literal of UTF-8 text (control bytes escaped).
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned{b});
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

} // namespace

std::string format_json(const Finding& f) {
  std::string out = "{\"file\":" + json_string(f.file);
  if (f.line > 0) out += ",\"line\":" + std::to_string(f.line);
  if (f.column > 0) out += ",\"column\":" + std::to_string(f.column);
  out += std::string(",\"severity\":\"") + severity_name(f.severity) + "\"";
  out += ",\"code\":" + json_string(f.code);
  out += ",\"message\":" + json_string(f.message) + "}";
  return out;
}

bool is_problem(const Finding& f) { return f.severity != Severity::note; }

} // namespace vistrell::checker
