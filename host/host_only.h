// Every header of host/ includes this first: the program's folders must
// not see the platform's inside, only what shell/ declares.
#pragma once
#ifdef VISTRELL_PROGRAM_CODE
#error "host/ headers are not for the program's code; use shell/ instead"
#endif
