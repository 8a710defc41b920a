# The Windows build's view of the SQL Server stand-in. The driver is a Linux
# module: under Wine, Windows' ODBC driver manager (odbc32) hands every call
# to the host's unixODBC, which loads the driver that the Linux build (in
# KESTREL_LINUX_BUILD_DIR) registered in its odbcinst.ini. The instances are
# SQLite files that both sides read; their paths in connection strings and
# in WINHOST_ROOT are then host paths.
set(KESTREL_LINUX_BUILD_DIR "${PROJECT_SOURCE_DIR}/build" CACHE PATH
    "The Linux build whose SQL Server stand-in the Windows tests reach")
set(KESTREL_ODBCSYSINI_DIR "${KESTREL_LINUX_BUILD_DIR}/odbc" CACHE INTERNAL
  "Folder of the Linux build's odbcinst.ini that registers the SQL Server stand-in (for ODBCSYSINI)")

add_library(sqlserver_odbc MODULE IMPORTED GLOBAL)
set_target_properties(sqlserver_odbc PROPERTIES
  IMPORTED_LOCATION "${KESTREL_LINUX_BUILD_DIR}/src/platform/sqlserver/libkestrel_sqlserver_odbc.so")

function(kestrel_use_sqlserver_standin target)
  target_compile_definitions(${target} PRIVATE
    KESTREL_ODBCSYSINI_DIR="${KESTREL_ODBCSYSINI_DIR}"
    SQLSERVER_INSTANCE_TOOL="$<TARGET_FILE:sqlserver_instance>")
  add_dependencies(${target} sqlserver_instance)
endfunction()
