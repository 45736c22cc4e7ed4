/*
 * Renders a finding as one line of text or one JSON object, both taking the severity word from
 * severity_name and adding no line break at the end.
 */
#include "checker/findings.h"

#include <cstdio>

#include "host/common/json_text.h"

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
  // Reached only by a value that is none of the enumerators.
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

namespace {} // namespace

std::string format_json(const Finding& f) {
  std::string out = "{\"file\":" + host::json_text(f.file);
  if (f.line > 0) out += ",\"line\":" + std::to_string(f.line);
  if (f.column > 0) out += ",\"column\":" + std::to_string(f.column);
  // The severity words are fixed and need no escaping, so their quotes are written here; json_text
  // has to supply its own.
  out += std::string(",\"severity\":\"") + severity_name(f.severity) + "\"";
  out += ",\"code\":" + host::json_text(f.code);
  out += ",\"message\":" + host::json_text(f.message) + "}";
  return out;
}

bool is_problem(const Finding& f) { return f.severity != Severity::note; }

} // namespace vistrell::checker
