// Who answers the program's service calls. The program's gate hands every
// call to device_shell_call (device/services.h); the host forwards it to
// the handler installed here, or answers 0 while none is.
#pragma once
#include "host/host_only.h"

#include <cstdint>

#include "device/services.h"

namespace vistrell::host {

using ShellCallHandler = int32_t (*)(void* context, uint32_t call_word, const shell_arg* args,
                                     int16_t count);

// Makes `handler` (with `context`) answer every call from now on; nullptr
// uninstalls. Returns nothing: one handler at a time.
void install_shell_calls(ShellCallHandler handler, void* context);

// Bytes the device would push for these arguments (see shell_arg_bytes).
uint16_t pushed_arg_bytes(const shell_arg* args, int16_t count);

} // namespace vistrell::host
