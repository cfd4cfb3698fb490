# For the toolchain files: the target's libraries come from PAGREL_SYSROOT, a folder into which
# Debian packages of the target's architecture were unpacked. The cross compiler keeps its own C
# library for building (so the sysroot is not its --sysroot); the binaries run on the sysroot's.
if(NOT PAGREL_SYSROOT)
    set(PAGREL_SYSROOT "$ENV{PAGREL_SYSROOT}")
endif()
if(NOT PAGREL_SYSROOT)
    message(FATAL_ERROR "Set PAGREL_SYSROOT to the folder of the target's unpacked Debian packages")
endif()
# The toolchain file is read again for every check compile: the value is carried through the
# environment.
set(ENV{PAGREL_SYSROOT} "${PAGREL_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH ${PAGREL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PAGREL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${PAGREL_SYSROOT}/usr/lib/${PAGREL_TRIPLET}/pkgconfig:${PAGREL_SYSROOT}/usr/lib/pkgconfig:${PAGREL_SYSROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Where the binaries find the sysroot's libraries when they run (the i386 toolchain runs them
# through a command that sets it): a run path would not do, since some libraries carry run paths
# of their own (PulseAudio's private library), which hide the program's.
set(PAGREL_SYSROOT_LIBRARY_PATH
    "${PAGREL_SYSROOT}/lib/${PAGREL_TRIPLET}:${PAGREL_SYSROOT}/usr/lib/${PAGREL_TRIPLET}:${PAGREL_SYSROOT}/usr/lib/${PAGREL_TRIPLET}/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${PAGREL_SYSROOT_LIBRARY_PATH}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${PAGREL_SYSROOT_LIBRARY_PATH}")

# The sysroot's header folders, as the machine's own are for a native build: pkg-config leaves
# out the plain one as a system folder, and headers that differ by architecture (SDL's
# configuration, for one) sit in the multiarch one.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${PAGREL_SYSROOT}/usr/include/${PAGREL_TRIPLET}" "${PAGREL_SYSROOT}/usr/include")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_C_STANDARD_INCLUDE_DIRECTORIES})
