// Must fail to compile: the program's time comes from the shell's messages.
#include <ctime>

#include "device/forbidden.h"

long now() { return static_cast<long>(time(nullptr)); }
