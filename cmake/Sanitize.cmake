# Sanitizer builds. The flags go into CMAKE_<LANG>_FLAGS and the linker
# flags, not into target options, so that soci (an external project that
# is handed these variables) is instrumented as well: a container overflow
# or a leak inside soci's code would otherwise go unseen.
#
# KESTREL_SANITIZE: AddressSanitizer and UBSan for the whole suite; any
# undefined behaviour stops the program (no recovery), so a test fails.
# KESTREL_FUZZ: the same sanitizers with clang's coverage instrumentation
# for libFuzzer; the fuzz targets add -fsanitize=fuzzer at their link.

set(kestrel_sanitize_flags "")
if(KESTREL_SANITIZE OR KESTREL_FUZZ)
  set(kestrel_sanitize_flags
      "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
endif()
if(KESTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KESTREL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  string(APPEND kestrel_sanitize_flags " -fsanitize=fuzzer-no-link")
endif()

if(kestrel_sanitize_flags)
  foreach(lang C CXX)
    string(APPEND CMAKE_${lang}_FLAGS " ${kestrel_sanitize_flags}")
  endforeach()
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${kestrel_sanitize_flags}")
  endforeach()
endif()
