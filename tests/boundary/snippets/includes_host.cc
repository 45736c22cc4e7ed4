// Must fail to compile: program code may not see the platform's inside.
#include "host/host_only.h"
