#pragma once

// Creating a file that other programs may look for at any moment: the path
// names either no file or the whole file, never a partly written one, and an
// existing file is never replaced. Paths are UTF-8.

#include <string>

namespace platform {

enum class NewFileResult {
  kCreated,  // the path now names a file holding exactly `bytes`
  kExists,   // something already had the path; nothing was written there
  kFailed,   // nothing was made at the path
};

// Writes `bytes` to a temporary file beside `path`, forces it to disk,
// links it into place without replacing anything and forces the folder to
// disk. A failed write, sync or close is a failure. `error` receives the
// system's message on kFailed.
NewFileResult WriteNewFile(const std::string& path, const std::string& bytes,
                           std::string* error = nullptr);

}  // namespace platform
