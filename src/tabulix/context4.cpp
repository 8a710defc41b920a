#include "tabulix/context4.h"

#include <cstring>

Context4::Context4() : code_(), cleared_() {}

Context4::~Context4() {
  if (initialized_) InitUndo();
}

int Context4::Init() {
  if (initialized_) InitUndo();
  int result = code4initLow(&code_, nullptr, kC4VersionId, sizeof(CODE4), 0);
  initialized_ = result == 0;
  std::memset(cleared_, 0, sizeof cleared_);
  return result;
}

int Context4::InitUndo() {
  int result = code4initUndo(&code_);
  if (result == 0) initialized_ = 0;
  return result;
}
