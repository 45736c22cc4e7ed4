// Must fail to compile: program code may not open files behind the file layer's back.
#include <cstdio>

#include "device/forbidden.h"

int open_directly() { return std::fopen("x", "r") != nullptr; }
