# Cross build for 32-bit little-endian MIPS Linux, the handheld's processor family, linked as the
# handheld's program image is: Debian's cross compiler (g++-mipsel-linux-gnu), and the libraries
# from the sysroot scripts/handheld-sysroot.sh makes (Debian's mipsel packages, with MuPDF and
# HarfBuzz built for the handheld in its usr/local). Every library the program uses, the C++
# runtime included, is linked in from its archive; only the C library and the stand-in's window
# library (SDL) stay shared. The binaries run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)
set(PAGREL_TRIPLET mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot-libraries.cmake)

# The handheld's own builds of MuPDF and HarfBuzz come before Debian's packages.
set(ENV{PKG_CONFIG_LIBDIR} "${PAGREL_SYSROOT}/usr/local/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
# A static link needs what each library needs in turn.
set(PKG_CONFIG_ARGN --static)

# The image sits at a fixed place, as the handheld loads it: code that need not find itself is
# smaller and faster on MIPS. What is not called is left out of the image. Each function's frame
# size is written beside its object (the stack report of scripts/build-handheld.sh).
set(PAGREL_HANDHELD_FLAGS "-fno-pie -ffunction-sections -fdata-sections -fstack-usage")
string(APPEND CMAKE_C_FLAGS_INIT " ${PAGREL_HANDHELD_FLAGS}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${PAGREL_HANDHELD_FLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -no-pie -static-libstdc++ -static-libgcc -Wl,--gc-sections")
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")

# The sysroot is the emulated machine's root: its loader, C library and libraries are found at
# their own paths.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L ${PAGREL_SYSROOT})
