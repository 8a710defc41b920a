// The context functions of the C-style interface and error reporting.

#include <cstdio>

#include "platform/c4/c4dll.h"
#include "platform/c4/context.h"

namespace c4 {

int Report(CODE4* c4, const Error& err, bool print) {
  if (c4 != nullptr) {
    c4->errorCode = err.code;
    if (c4->impl != nullptr) c4->impl->last_error = err.text;
    if (c4->errOff) print = false;
  }
  if (print) std::fprintf(stderr, "c4dll: %s (error %d)\n", err.text.c_str(), err.code);
  return err.code;
}

}  // namespace c4

int code4initLow(CODE4* c4, const char*, long versionId, long structSize, int) {
  if (c4 == nullptr) return e4parmNull;
  if (versionId != kC4VersionId || structSize != static_cast<long>(sizeof(CODE4))) {
    c4->errorCode = e4struct;
    return e4struct;
  }
  *c4 = CODE4();
  c4->autoOpen = 1;
  c4->errOpen = 1;
  c4->errCreate = 1;
  c4->lockAttempts = 5;
  c4->lockDelay = 20;
  c4->errDefaultUnique = r4unique;
  c4->memSizeMemo = 128;
  c4->codePage = 1252;
  c4->lockWait = kC4LockWait;
  c4->impl = new c4::Context;
  return r4success;
}

int code4initUndo(CODE4* c4) {
  if (c4 == nullptr || c4->impl == nullptr) return e4parmNull;
  int result = r4success;
  while (!c4->impl->tables.empty()) {
    int closed = d4close(c4->impl->tables.back().get());
    if (closed != r4success && result == r4success) result = closed;
  }
  delete c4->impl;
  c4->impl = nullptr;
  return result;
}

int code4indexFormat(CODE4*) { return r4cdx; }

int error4default(CODE4* c4, int errorCode, long location) {
  c4::Error err;
  err.code = errorCode;
  err.text = "error " + std::to_string(errorCode) + " at location " + std::to_string(location);
  return c4::Report(c4, err);
}

const char* error4text(CODE4* c4) {
  if (c4 == nullptr || c4->impl == nullptr) return "";
  return c4->impl->last_error.c_str();
}
