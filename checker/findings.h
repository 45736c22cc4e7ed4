// What the movie checker found: one finding a problem, with the file and
// line the movie maker wrote, and its two ways out (text and JSON lines).
#pragma once

#include <string>
#include <vector>

namespace vistrell::checker {

enum class Severity {
  note,    // worth knowing; plays as written
  warning, // will play differently from how it looks
  error    // will fail: a status screen, or the movie stops
};

struct Finding {
  std::string file; // host path as the user knows it (UTF-8)
  int line = 0;     // 1-based; 0 when the finding is about the whole file
  int column = 0;   // 1-based byte column; 0 when not known
  Severity severity = Severity::error;
  std::string code;    // short stable name, such as "picture-missing"
  std::string message; // what will happen, and what to do
};

const char* severity_name(Severity severity);
// "FILE:LINE:COLUMN: severity: message [code]" (line and column left out when 0).
std::string format_text(const Finding& finding);
// One JSON object: file, line, column (those two only when known), severity,
// code, message.
std::string format_json(const Finding& finding);
// True when a finding is a problem (a warning or an error).
bool is_problem(const Finding& finding);

} // namespace vistrell::checker
