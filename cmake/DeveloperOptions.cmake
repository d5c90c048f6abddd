# Sanitizer builds and fuzz targets.
#   -DZUV_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DZUV_SANITIZE=thread    ThreadSanitizer
#   -DZUV_FUZZ=ON            libFuzzer targets (clang only)
set(ZUV_SANITIZE "" CACHE STRING "Sanitizer build: address (ASan+UBSan) or thread (TSan)")
option(ZUV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ZUV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(ZUV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZUV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZUV_SANITIZE must be empty, address or thread")
endif()

if(ZUV_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZUV_FUZZ needs clang (CXX=clang++)")
endif()
