# Cross build for 32-bit little-endian MIPS Linux, the handheld's processor family: Debian's
# cross compiler (g++-mipsel-linux-gnu), the libraries from a sysroot holding Debian's mipsel
# packages, the C library and its loader included (made as scripts/test-32bit.sh makes the i386
# one), and the binaries run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)
set(PAGREL_TRIPLET mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot-libraries.cmake)
# The sysroot is the emulated machine's root: its loader, C library and libraries are found at
# their own paths.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L ${PAGREL_SYSROOT})
