# Third-party libraries, all from Debian's packages (scripts/setup.sh installs them).

find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system program_options date_time)
find_package(jsoncpp REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ODBC REQUIRED)
# unixODBC's installer library: the stand-in driver reads data sources with it.
# The stand-in is a Linux test tool: the Windows programs reach it through
# Wine's driver manager, which hands ODBC calls to the host's unixODBC.
if(NOT WIN32)
find_library(ODBCINST_LIBRARY NAMES odbcinst REQUIRED)
endif()
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(PlatformTwins)

# spdlog is used header-only. Its level names are a macro that the library's
# inline code expands once per translation unit, so every unit that includes
# spdlog must see the same definition: it is carried by this one target.
add_library(project_spdlog INTERFACE)
target_link_libraries(project_spdlog INTERFACE spdlog::spdlog_header_only fmt::fmt)
target_compile_definitions(project_spdlog INTERFACE
  [[SPDLOG_LEVEL_NAMES={"TRACE","DEBUG","INFO","WARN","ERROR","FATAL","OFF"}]]
  [[SPDLOG_SHORT_LEVEL_NAMES={"T","D","I","W","E","F","O"}]])
add_library(project::spdlog ALIAS project_spdlog)

add_library(project_jsoncpp INTERFACE)
if(TARGET JsonCpp::JsonCpp)
  target_link_libraries(project_jsoncpp INTERFACE JsonCpp::JsonCpp)
else()
  target_link_libraries(project_jsoncpp INTERFACE jsoncpp_lib)
endif()
add_library(project::jsoncpp ALIAS project_jsoncpp)
