// The handheld's kernel services (desktop stand-in).
#ifndef PAGREL_HOST_PSPKERNEL_H
#define PAGREL_HOST_PSPKERNEL_H

#include "psptypes.h"
#include "pspthreadman.h"
#include "psploadexec.h"

// Module information has no meaning on the desktop.
#define PSP_MODULE_INFO(name, attributes, major, minor) \
    extern const char pagrel_module_name[]; const char pagrel_module_name[] = name

// On the desktop the process entry belongs to the host, which lays out the memory stick
// and hands the program its handheld-style path before the program's own main runs.
#define main pagrel_module_main

#endif
