# Cross build for 32-bit x86 Linux: Debian's cross compiler (g++-i686-linux-gnu), and the
# libraries from a sysroot holding Debian's i386 packages (scripts/test-32bit.sh makes one). The
# binaries run on the build machine itself, on the sysroot's C library and loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(PAGREL_TRIPLET i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

include(${CMAKE_CURRENT_LIST_DIR}/sysroot-libraries.cmake)

# The machine has no i386 loader of its own: the binaries name the sysroot's. The C library
# looks for its character set converters in the machine's folder unless told.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--dynamic-linker=${PAGREL_SYSROOT}/lib/ld-linux.so.2")
set(CMAKE_CROSSCOMPILING_EMULATOR env LD_LIBRARY_PATH=${PAGREL_SYSROOT_LIBRARY_PATH}
    GCONV_PATH=${PAGREL_SYSROOT}/usr/lib/${PAGREL_TRIPLET}/gconv)
