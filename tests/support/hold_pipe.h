#pragma once

// The test's end of the channel that holds a test build of a program at a
// named point (KESTREL_HOLD_FIFO, src/kestrel/kill_point.h): the program
// opens the channel's name and reads it to its end, so it stays at the
// point until the test closes its end. On Linux the channel is a FIFO in a
// folder of the test's own; on Windows a named pipe, the test its server.

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

class HoldPipe {
 public:
  // `folder`: where a FIFO is made (a pipe's name is made unique from it).
  explicit HoldPipe(const boost::filesystem::path& folder);
  ~HoldPipe();
  HoldPipe(const HoldPipe&) = delete;
  HoldPipe& operator=(const HoldPipe&) = delete;

  // The name the program opens, for KESTREL_HOLD_FIFO.
  const std::string& name() const { return name_; }

  // Waits until the program has opened the channel, or until Unblock is
  // called. Not inherited by children started meanwhile, which would hold
  // the program until they end.
  void WaitForReader();
  // Opens the channel as the program would, so that WaitForReader returns
  // although the program ended before it reached its point.
  void Unblock();
  // Lets the program read the channel's end and go on.
  void Close();

 private:
  std::string name_;
  intptr_t writer_;
  intptr_t fallback_reader_;
};

}  // namespace testing_support
