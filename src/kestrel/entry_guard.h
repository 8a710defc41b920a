#pragma once

// The last line of defence of the program entry: an exception that no step
// of the run handled (memory exhausted, a file-system error) must end the
// run with its failure code and a log line, not through std::terminate
// with nothing said.

#include <functional>
#include <string>

namespace kes {

// The result of `run`; -1 when it throws, after a critical log line that
// names the exception and a call of `on_failure` (when given) with the
// line's text, for the console.
int RunGuarded(const std::function<int()>& run,
               const std::function<void(const std::string&)>& on_failure = nullptr);

}  // namespace kes
