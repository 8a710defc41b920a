#pragma once

// The name every test folder starts with. It carries the process id of the
// test that made it, and the Linux and Windows builds share "/dev/shm" (Wine
// maps it to the host's): each build's prefix is its own, so that neither
// takes the other's process ids for its own and removes the folders of a
// test that is still running.

namespace testing_support {

extern const char kTestFolderPrefix[];

}  // namespace testing_support
