# Cross build for 32-bit x86 Linux: the machine's own compiler with -m32 (Debian's g++-multilib),
# and the libraries from a sysroot holding Debian's i386 packages (scripts/test-32bit.sh makes
# one). The binaries run on the build machine itself, with the sysroot's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(PAGREL_TRIPLET i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)

include(${CMAKE_CURRENT_LIST_DIR}/sysroot-libraries.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR env LD_LIBRARY_PATH=${PAGREL_SYSROOT_LIBRARY_PATH})
