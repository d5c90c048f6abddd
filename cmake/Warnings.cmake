# The warnings every target of the project is built with (gcc, clang and mingw-w64 alike):
# besides -Wall -Wextra, names that shadow others and conversions that may change a value or its
# sign. They are front-end warnings, the same at every optimisation level. Third-party headers
# (Qt, GoogleTest, the system's) come in as system includes and are not warned about.
# ZUV_WERROR makes every warning an error: CI builds turn it on (.ci/run); it is off by default
# so that a compiler newer than ours, with warnings of its own, still builds the program.
option(ZUV_WERROR "Treat every compiler warning as an error (CI builds)" OFF)
set(ZUV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wshadow -Wconversion -Wsign-conversion)
# g++ 12 reports overlapping copies inside std::string's own assignment of short literals, with
# sizes of exabytes (GCC bug 105329): a fault of its analysis, not of the code, so -Wrestrict is
# off for the compilers of that series (Debian's g++ and mingw-w64 alike).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZUV_WARNINGS -Wno-restrict)
endif()
if(ZUV_WERROR)
  list(APPEND ZUV_WARNINGS -Werror)
endif()
