// Must fail to compile: the program never names the desktop libraries.
#include "device/forbidden.h"

int start_window() { return SDL_Init(0); }
