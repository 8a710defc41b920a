#pragma once

// The library's own state behind a CODE4: the tables and relations opened
// through it (closed and freed when the context is undone) and the last
// error's sentence.

#include <memory>
#include <string>
#include <vector>

#include "platform/c4/c4dll.h"
#include "platform/c4/error.h"
#include "platform/c4/table.h"

namespace c4 {

class Context {
 public:
  std::string last_error;
  std::vector<std::unique_ptr<Table>> tables;
  std::vector<std::unique_ptr<RELATE4>> relations;
};

// Keeps the error in the context (code and sentence) and prints the
// sentence on standard error unless the context keeps errors quiet or
// `print` is false. Gives the error code.
int Report(CODE4* c4, const Error& err, bool print = true);

// The context of a table handle; null for a null handle.
inline CODE4* CodeOf(DATA4* data) { return data ? data->c4 : nullptr; }

}  // namespace c4
