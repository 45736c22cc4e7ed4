// Included last by every source file of the program (frame/, player/,
// images/, display/, shell/). The program reaches files only through the
// file layer, never reads a clock, never ends the process itself and never
// names the desktop libraries: the names below become compile errors there.
// Host headers refuse to be included where VISTRELL_PROGRAM_CODE is defined.
#pragma once

#pragma GCC poison fopen freopen fclose fread fwrite fgets fputs fprintf fscanf fseek ftell
#pragma GCC poison fgetc fputc getc ungetc tmpfile remove rename
#pragma GCC poison time clock gettimeofday clock_gettime localtime gmtime
#pragma GCC poison exit _exit abort quick_exit atexit system getenv
#pragma GCC poison SDL_Init SDL_Quit SDL_GetTicks SDL_Delay SDL_CreateWindow SDL_PollEvent
