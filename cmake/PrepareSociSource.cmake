# Unpacks Debian's soci source into SOURCE_DIR afresh and applies, in order,
# Debian's own patch series and then the project's (PATCH_DIR/series).
# Any patch that does not apply cleanly stops the build.

foreach(var SOURCE_DIR ORIG_TARBALL DEBIAN_TARBALL PATCH_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PrepareSociSource: ${var} is not set")
  endif()
endforeach()

set(expected_orig_sha256 615e5f7e4b52007f3a3b4050a99aadf6346b56b5098eb08b3a650836083c6a33)
file(SHA256 "${ORIG_TARBALL}" actual)
if(NOT actual STREQUAL expected_orig_sha256)
  message(FATAL_ERROR "soci: ${ORIG_TARBALL} has checksum ${actual}, expected ${expected_orig_sha256}")
endif()

find_program(PATCH_PROGRAM patch REQUIRED)

set(unpack_dir "${SOURCE_DIR}.unpack")
file(REMOVE_RECURSE "${unpack_dir}")
file(MAKE_DIRECTORY "${unpack_dir}")
file(ARCHIVE_EXTRACT INPUT "${ORIG_TARBALL}" DESTINATION "${unpack_dir}")
file(ARCHIVE_EXTRACT INPUT "${DEBIAN_TARBALL}" DESTINATION "${unpack_dir}/soci-4.0.3")

# SOURCE_DIR is created by ExternalProject and is this script's working
# folder, so it is emptied and refilled rather than replaced.
file(GLOB old_entries LIST_DIRECTORIES true "${SOURCE_DIR}/*" "${SOURCE_DIR}/.*")
if(old_entries)
  file(REMOVE_RECURSE ${old_entries})
endif()
file(GLOB new_entries LIST_DIRECTORIES true RELATIVE "${unpack_dir}/soci-4.0.3"
     "${unpack_dir}/soci-4.0.3/*" "${unpack_dir}/soci-4.0.3/.*")
foreach(entry IN LISTS new_entries)
  file(RENAME "${unpack_dir}/soci-4.0.3/${entry}" "${SOURCE_DIR}/${entry}")
endforeach()
file(REMOVE_RECURSE "${unpack_dir}")

function(apply_series series_dir label)
  file(STRINGS "${series_dir}/series" patches REGEX "^[^#]")
  foreach(patch IN LISTS patches)
    string(STRIP "${patch}" patch)
    if(patch STREQUAL "")
      continue()
    endif()
    execute_process(
      COMMAND "${PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
              -i "${series_dir}/${patch}"
      WORKING_DIRECTORY "${SOURCE_DIR}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "soci: ${label} patch ${patch} does not apply:\n${out}")
    endif()
    message(STATUS "soci: applied ${label} patch ${patch}")
  endforeach()
endfunction()

apply_series("${SOURCE_DIR}/debian/patches" "Debian")
apply_series("${PATCH_DIR}" "project")
