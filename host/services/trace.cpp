/*
 * Records service calls and writes them as one JSON object per line. begin appends a record and
 * returns a handle, finish stores the result under it, and flush writes out the finished records
 * at the front. Handles and streamed_ count from the first call ever traced, while base_ is the
 * number of records already removed, so subtracting base_ gives the index in records_ and done_.
 */
#include "host/services/trace.h"

#include <cerrno>
#include <cstdio>
#include <ostream>

#include "device/services.h"
#include "host/common/json_text.h"

namespace vistrell::host {

// A missing argument, a text and a null all read as 0, so 0 alone does not show that a number was
// passed.
int64_t TraceRecord::number(std::size_t arg) const {
  if (arg >= args.size()) return 0;
  const auto* n = std::get_if<int64_t>(&args[arg]);
  return n ? *n : 0;
}

std::string TraceRecord::text(std::size_t arg) const {
  if (arg >= args.size()) return {};
  const auto* t = std::get_if<std::string>(&args[arg]);
  return t ? *t : std::string{};
}

bool TraceRecord::is_null(std::size_t arg) const {
  return arg < args.size() && std::holds_alternative<TraceNull>(args[arg]);
}

Trace::Trace(bool keep_in_memory) : keep_(keep_in_memory) {}

void Trace::stream_to(std::ostream* out) {
  out_ = out;
  if (out_ != nullptr) flush();
}

void Trace::keep_in_memory(bool keep) { keep_ = keep; }

std::size_t Trace::begin(uint64_t t_ms, uint16_t service, std::vector<TraceValue> args) {
  TraceRecord r;
  r.t_ms = t_ms;
  r.service = service;
  if (const device_service_entry* entry = find_device_service(service))
    r.name = entry->name;
  else
    r.name = "shell_service_" + std::to_string(service);
  r.args = std::move(args);
  records_.push_back(std::move(r));
  done_.push_back(false);
  // With base_ at 5 and three records held, the handle is 7. It stays valid when earlier records
  // are erased, because base_ grows by as many.
  return base_ + records_.size() - 1;
}

void Trace::finish(std::size_t handle, int64_t result) {
  // The first test must precede the subtraction, which is unsigned and would wrap for a record
  // already removed.
  if (handle < base_ || handle - base_ >= records_.size()) return;
  records_[handle - base_].result = result;
  done_[handle - base_] = true;
  flush();
}

void Trace::flush() {
  // Lines go out in the order the calls began; a call that has not returned
  // yet (a dispatch, a hand-over) holds back the ones that began after it.
  while (streamed_ - base_ < records_.size() && done_[streamed_ - base_]) {
    if (out_ != nullptr) *out_ << to_json(records_[streamed_ - base_]) << '\n';
    // Advances even without a stream, so calls finished before stream_to attaches one are not
    // written later.
    ++streamed_;
  }
  if (!keep_ && streamed_ > base_) {
    const std::size_t n = streamed_ - base_;
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(n));
    done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(n));
    base_ = streamed_;
  }
}

std::vector<TraceRecord> Trace::calls(uint16_t service) const {
  std::vector<TraceRecord> out;
  for (const auto& r : records_)
    if (r.service == service) out.push_back(r);
  return out;
}

std::size_t Trace::count(uint16_t service) const {
  std::size_t n = 0;
  for (const auto& r : records_)
    if (r.service == service) ++n;
  return n;
}

std::vector<uint16_t> Trace::services() const {
  std::vector<uint16_t> out;
  out.reserve(records_.size());
  for (const auto& r : records_)
    out.push_back(r.service);
  return out;
}

void Trace::clear() {
  // Calls still running keep their place so that finish() finds them.
  std::size_t keep_from = records_.size();
  // Everything from the first running call on is kept, finished or not: with done, running, done,
  // only the first record goes.
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (!done_[i]) {
      keep_from = i;
      break;
    }
  // streamed_ must not fall below the new base_, or the unsigned difference in flush would wrap.
  if (streamed_ < base_ + keep_from) streamed_ = base_ + keep_from;
  records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(keep_from));
  done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(keep_from));
  base_ += keep_from;
}

std::string Trace::json_string(std::string_view utf8) { return json_text(utf8); }

std::string Trace::to_json(const TraceRecord& r) {
  std::string out = "{\"t_ms\":" + std::to_string(r.t_ms) +
                    ",\"service\":" + std::to_string(r.service) +
                    ",\"name\":" + json_string(r.name) + ",\"args\":[";
  for (std::size_t i = 0; i < r.args.size(); ++i) {
    if (i > 0) out += ',';
    const TraceValue& v = r.args[i];
    if (const auto* n = std::get_if<int64_t>(&v))
      out += std::to_string(*n);
    else if (const auto* t = std::get_if<std::string>(&v))
      out += json_string(*t);
    else
      out += "null";
  }
  out += "],\"result\":" + std::to_string(r.result) + "}";
  return out;
}

std::vector<TraceValue> trace_values(const ServiceArgs& a) {
  std::vector<TraceValue> out;
  for (int i = 0; i < a.count && a.args != nullptr; ++i) {
    switch (a.args[i].kind) {
    case SHELL_ARG_WORD:
    case SHELL_ARG_LONG:
      out.emplace_back(int64_t{a.args[i].value});
      break;
    case SHELL_ARG_TEXT:
      // A null text is kept apart from an empty one: null in the JSON, not an empty string.
      if (a.args[i].ptr == nullptr)
        out.emplace_back(TraceNull{});
      else
        out.emplace_back(cp932_text_to_utf8(a.text(i)));
      break;
    default:
      out.emplace_back(TraceNull{});
      break;
    }
  }
  return out;
}

} // namespace vistrell::host
