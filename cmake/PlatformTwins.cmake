# Every platform service is one header with a _posix.cpp implementation and
# a _win32.cpp twin beside it; a target lists the _posix.cpp files and gets
# the twins when it is built for Windows.
function(kestrel_platform_twins target)
  if(WIN32)
    get_target_property(sources ${target} SOURCES)
    list(TRANSFORM sources REPLACE "_posix\\.cpp$" "_win32.cpp")
    set_target_properties(${target} PROPERTIES SOURCES "${sources}")
  endif()
endfunction()

if(WIN32)
  # Every program runs with UTF-8 as its code page (the manifest's
  # activeCodePage), so that narrow paths and texts mean what they mean on
  # Linux; the ANSI code page of the stored tables stays the system's
  # (platform/code_page.h).
  set(kestrel_manifest_object "${CMAKE_BINARY_DIR}/utf8_manifest.o")
  execute_process(
    COMMAND "${CMAKE_RC_COMPILER}" -O coff -i utf8_manifest.rc -o "${kestrel_manifest_object}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/windows"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compile the UTF-8 manifest with ${CMAKE_RC_COMPILER}")
  endif()
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${kestrel_manifest_object}>")
  # Windows 10's API (SHGetSpecialFolderPathW, GetLocaleInfoEx, the
  # inherited-handle list of CreateProcessW).
  # mingw declares the POSIX localtime_r and gmtime_r only when asked.
  add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                          _POSIX_THREAD_SAFE_FUNCTIONS)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/win32_names.h>")
  # Boost.Filesystem's unique_path draws from bcrypt's random source,
  # whichever target links it last.
  set_property(TARGET Boost::filesystem APPEND PROPERTY INTERFACE_LINK_LIBRARIES bcrypt)
endif()
