# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model, so that std::thread
# and std::mutex work). Everything is linked statically: no DLL of the compiler's runtime has to
# lie beside the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZUV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUV_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUV_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
