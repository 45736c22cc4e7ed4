// Must fail to compile: program code may not open files behind the file layer's back.
#include <cstdio>

#include "shell/forbidden.h"

int open_directly() { return std::fopen("x", "r") != nullptr; }
