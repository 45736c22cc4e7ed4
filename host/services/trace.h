// The record of every shell service call: kept in memory for tests and/or
// streamed as JSON lines.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "host/common/cp932.h"
#include "host/services/service_args.h"

namespace vistrell::host {

// One argument as shown: null (a record or buffer), a number, or a text
// converted from code page 932 to UTF-8.
struct TraceNull {
  bool operator==(const TraceNull&) const = default;
};
using TraceValue = std::variant<TraceNull, int64_t, std::string>;

struct TraceRecord {
  uint64_t t_ms = 0;
  uint16_t service = 0;
  std::string name; // "shell_get_message"; "shell_service_N" when unknown
  std::vector<TraceValue> args;
  int64_t result = 0;

  int64_t number(std::size_t arg) const;   // 0 when not a number
  std::string text(std::size_t arg) const; // "" when not a text
  bool is_null(std::size_t arg) const;
};

class Trace {
public:
  // keep_in_memory: records() holds every call. Without it only the calls
  // still waiting for their result are kept (for streaming).
  explicit Trace(bool keep_in_memory = true);

  // JSON lines go to `out` (nullptr stops streaming). Lines are written in
  // the order the calls began, each once its result is known.
  void stream_to(std::ostream* out);
  void keep_in_memory(bool keep);

  // Whether calls are recorded at all (in memory or streamed).
  bool recording() const { return keep_ || out_ != nullptr; }

  // A call begins; returns its handle for finish().
  std::size_t begin(uint64_t t_ms, uint16_t service, std::vector<TraceValue> args);
  void finish(std::size_t handle, int64_t result);

  const std::vector<TraceRecord>& records() const { return records_; }
  // The calls of one service, in order.
  std::vector<TraceRecord> calls(uint16_t service) const;
  std::size_t count(uint16_t service) const;
  // Services called, in order (handy for comparing sequences).
  std::vector<uint16_t> services() const;
  void clear();

  // One record as a JSON line (without the line end).
  static std::string to_json(const TraceRecord& record);
  // A JSON string literal of UTF-8 text, quotes included.
  static std::string json_string(std::string_view utf8);

private:
  void flush();

  bool keep_;
  std::ostream* out_ = nullptr;
  std::vector<TraceRecord> records_;
  std::vector<bool> done_;
  std::size_t base_ = 0;     // handle of records_[0]
  std::size_t streamed_ = 0; // handles below this were written
};

// The arguments of a call as the trace shows them: words and longs as
// numbers, texts converted to UTF-8, records and buffers (and null texts) as
// null.
std::vector<TraceValue> trace_values(const ServiceArgs& args);

} // namespace vistrell::host
