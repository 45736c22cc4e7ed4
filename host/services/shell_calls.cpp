/*
 * Holds the single handler and context for the whole process, and adds up argument sizes for the
 * check in serve.
 */
#include "host/services/shell_calls.h"

namespace vistrell::host {
namespace {
ShellCallHandler installed_handler = nullptr; // answers every call; none before install
void* installed_context = nullptr;            // handed back to the handler
} // namespace

void install_shell_calls(ShellCallHandler handler, void* context) {
  installed_handler = handler;
  installed_context = context;
}

uint16_t pushed_arg_bytes(const shell_arg* args, int16_t count) {
  // Null arguments or a negative count give 0. The sum is cut to 16 bits on return.
  unsigned bytes = 0;
  for (int16_t i = 0; args != nullptr && i < count; ++i)
    bytes += shell_arg_bytes(args[i].kind);
  return static_cast<uint16_t>(bytes);
}

} // namespace vistrell::host

int32_t device_shell_call(uint32_t call_word, const shell_arg* args, int16_t count) {
  using namespace vistrell::host;
  if (installed_handler == nullptr) return 0;
  return installed_handler(installed_context, call_word, args, count);
}
