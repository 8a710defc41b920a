#include "kestrel/argument_splitter.h"

namespace kes {

namespace {

const wchar_t kQuote = L'"';
const wchar_t kBlank = L' ';

}  // namespace

ArgumentSplitter::ArgumentSplitter(int argc, const wchar_t* const* argv) {
  for (int i = 0; i < argc; ++i) Add(argv[i]);
  // Taken only once every argument is in place: a growing vector moves its
  // strings, and a short string's characters move with it.
  pointers_.reserve(arguments_.size());
  for (const std::wstring& argument : arguments_) pointers_.push_back(argument.c_str());
}

void ArgumentSplitter::Add(const std::wstring& argument) {
  const size_t quote = argument.find(kQuote);
  if (quote == std::wstring::npos) {
    arguments_.push_back(argument);
    return;
  }
  if (quote > 0) arguments_.push_back(argument.substr(0, quote));
  size_t start = quote + 1;
  while (start <= argument.size()) {
    size_t end = argument.find(kBlank, start);
    if (end == std::wstring::npos) end = argument.size();
    if (end > start) arguments_.push_back(argument.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace kes
