# soci 4.0.3 from Debian's source package, with the project's patches,
# built as static libraries (core, odbc, sqlite3) into the build tree.
#
# scripts/setup.sh fetches the source into SOCI_DEBIAN_SOURCE_DIR. The patch
# step unpacks it afresh every time it runs, so changing a patch of the
# project rebuilds soci from a clean tree.

include(ExternalProject)

# The same place scripts/setup.sh fetched it to: $KESTREL_DEPS_DIR when set.
if(DEFINED ENV{KESTREL_DEPS_DIR})
  set(kestrel_deps_dir "$ENV{KESTREL_DEPS_DIR}")
else()
  set(kestrel_deps_dir "${PROJECT_SOURCE_DIR}/.deps")
endif()
set(SOCI_DEBIAN_SOURCE_DIR "${kestrel_deps_dir}/soci" CACHE PATH
    "Folder holding Debian's soci 4.0.3 source package")
set(SOCI_ORIG_TARBALL "${SOCI_DEBIAN_SOURCE_DIR}/soci_4.0.3.orig.tar.gz")
set(SOCI_DEBIAN_TARBALL "${SOCI_DEBIAN_SOURCE_DIR}/soci_4.0.3-1.debian.tar.xz")
set(SOCI_PATCH_DIR "${PROJECT_SOURCE_DIR}/src/soci_wide/patches")

foreach(tarball IN ITEMS "${SOCI_ORIG_TARBALL}" "${SOCI_DEBIAN_TARBALL}")
  if(NOT EXISTS "${tarball}")
    message(FATAL_ERROR "Missing ${tarball}: run scripts/setup.sh first (or 'make test').")
  endif()
endforeach()

file(STRINGS "${SOCI_PATCH_DIR}/series" soci_series REGEX "^[^#]")
set(soci_patch_files "${SOCI_PATCH_DIR}/series")
foreach(patch IN LISTS soci_series)
  list(APPEND soci_patch_files "${SOCI_PATCH_DIR}/${patch}")
endforeach()

set(SOCI_INSTALL_DIR "${CMAKE_BINARY_DIR}/soci")
set(soci_libs core odbc sqlite3)
# soci's Windows libraries carry its version in their names.
set(soci_abi "")
if(WIN32)
  set(soci_abi "_4_0")
endif()
set(soci_byproducts)
foreach(lib IN LISTS soci_libs)
  list(APPEND soci_byproducts "${SOCI_INSTALL_DIR}/lib/libsoci_${lib}${soci_abi}.a")
endforeach()

# A cross build hands its toolchain on, so that soci is built for the same
# system (on Windows its ODBC backend links the system's odbc32).
set(soci_cross_args)
if(CMAKE_CROSSCOMPILING)
  set(soci_cross_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()

ExternalProject_Add(soci_external
  PREFIX "${CMAKE_BINARY_DIR}/soci-build"
  INSTALL_DIR "${SOCI_INSTALL_DIR}"
  DOWNLOAD_COMMAND ""
  PATCH_COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=<SOURCE_DIR>
    -DORIG_TARBALL=${SOCI_ORIG_TARBALL}
    -DDEBIAN_TARBALL=${SOCI_DEBIAN_TARBALL}
    -DPATCH_DIR=${SOCI_PATCH_DIR}
    -P "${PROJECT_SOURCE_DIR}/cmake/PrepareSociSource.cmake"
  CMAKE_ARGS
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    # The project's sanitizer flags (cmake/Sanitize.cmake) reach soci too.
    # soci's own warnings (and its CMake's) are not the project's to mend:
    # they are silenced, so that a warning in the build log is always ours.
    -Wno-dev -Wno-deprecated
    "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -w"
    "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} -w"
    "-DCMAKE_SHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DSOCI_SHARED=OFF -DSOCI_STATIC=ON -DSOCI_TESTS=OFF -DSOCI_EMPTY=OFF -DSOCI_CXX11=ON
    -DWITH_BOOST=ON -DWITH_ODBC=ON -DWITH_SQLITE3=ON
    -DWITH_MYSQL=OFF -DWITH_ORACLE=OFF -DWITH_POSTGRESQL=OFF -DWITH_FIREBIRD=OFF -DWITH_DB2=OFF
    ${soci_cross_args}
  BUILD_BYPRODUCTS ${soci_byproducts}
  STEP_TARGETS install
)
# The patch step runs again (on a fresh tree) whenever a patch changes.
ExternalProject_Add_StepDependencies(soci_external patch
  ${soci_patch_files} "${PROJECT_SOURCE_DIR}/cmake/PrepareSociSource.cmake")

file(MAKE_DIRECTORY "${SOCI_INSTALL_DIR}/include")

add_library(soci_core STATIC IMPORTED GLOBAL)
set_target_properties(soci_core PROPERTIES
  IMPORTED_LOCATION "${SOCI_INSTALL_DIR}/lib/libsoci_core${soci_abi}.a"
  INTERFACE_INCLUDE_DIRECTORIES "${SOCI_INSTALL_DIR}/include"
  # soci was built with Boost; its boost::optional support needs this too.
  INTERFACE_COMPILE_DEFINITIONS SOCI_USE_BOOST
  INTERFACE_LINK_LIBRARIES "Boost::boost;Threads::Threads;${CMAKE_DL_LIBS}")
add_dependencies(soci_core soci_external-install)

add_library(soci_odbc STATIC IMPORTED GLOBAL)
set_target_properties(soci_odbc PROPERTIES
  IMPORTED_LOCATION "${SOCI_INSTALL_DIR}/lib/libsoci_odbc${soci_abi}.a"
  INTERFACE_LINK_LIBRARIES "soci_core;ODBC::ODBC")
add_dependencies(soci_odbc soci_external-install)

add_library(soci_sqlite3 STATIC IMPORTED GLOBAL)
set_target_properties(soci_sqlite3 PROPERTIES
  IMPORTED_LOCATION "${SOCI_INSTALL_DIR}/lib/libsoci_sqlite3${soci_abi}.a"
  INTERFACE_LINK_LIBRARIES "soci_core;SQLite::SQLite3")
add_dependencies(soci_sqlite3 soci_external-install)

add_library(soci::core ALIAS soci_core)
add_library(soci::odbc ALIAS soci_odbc)
add_library(soci::sqlite3 ALIAS soci_sqlite3)
