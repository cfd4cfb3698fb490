// The handheld's kernel services (desktop stand-in).
#ifndef PAGREL_HOST_PSPKERNEL_H
#define PAGREL_HOST_PSPKERNEL_H

#include "psptypes.h"
#include "pspthreadman.h"
#include "psploadexec.h"

// Module information has no meaning on the desktop.
#define PSP_MODULE_INFO(name, attributes, major, minor) \
    extern const char pagrel_module_name[]; const char pagrel_module_name[] = name

// The main thread's stack in KiB, which the system gives the program's main thread. The stand-in
// runs the main thread on exactly that many bytes (256 KiB for a program that declares none).
#define PSP_MAIN_THREAD_STACK_SIZE_KB(kib) \
    extern const int pagrel_main_thread_stack_kib; const int pagrel_main_thread_stack_kib = (kib)

// On the desktop the process entry belongs to the host, which lays out the memory stick
// and hands the program its handheld-style path before the program's own main runs.
#define main pagrel_module_main

#endif
