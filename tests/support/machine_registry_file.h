#pragma once

// The registry that the programs a test starts read, set up from the text
// regedit exports: on Linux the stand-in's file registry.reg in the
// machine folder, written anew; on Windows the system's registry, into
// which `reg import` reads the same text, after removing the keys an
// earlier call of the process set. Windows tests that use it run in a
// Wine prefix of their own (tests/own_wine_prefix.cmake): it refuses to
// change a registry that other tests share.

#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

// `body` is what follows the format's header line: [key] sections and
// "name"=data lines, in UTF-8.
void SetMachineRegistry(const boost::filesystem::path& machine_folder, const std::string& body);

// String data as the format writes it, quoted, with its backslashes and
// quotes escaped (a Windows path holds backslashes).
std::string RegistryString(const std::string& text);

}  // namespace testing_support
