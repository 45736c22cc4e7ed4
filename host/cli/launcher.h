// The vistrell launcher: turns the command line into a Machine, runs the
// program's entry function on it and writes what was asked for (snapshots,
// trace, WAV, contact sheet).
#pragma once
#include "host/host_only.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "host/machine/machine.h"

namespace vistrell::host {

// Arguments after the program name. Returns the exit status: the program's
// exit value, 0 after --help, 2 for bad options or input before the start.
int run_launcher(const std::vector<std::string_view>& args, EntryFunction entry, std::ostream& out,
                 std::ostream& err);

} // namespace vistrell::host
