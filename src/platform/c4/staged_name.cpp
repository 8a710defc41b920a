/*
 * Tells whether a file name was staged beside a target file. IsStagedNameOf wants the target name,
 * then kStagedTag, then one or more letters, digits or dashes. IsEarlierStagedNameOf wants the
 * target name, a dot, then either six letters or digits, or two runs of digits joined by a dash.
 */
#include "platform/c4/raw_file.h"

#include <cctype>
#include <cstring>

namespace c4 {

namespace {

// What follows `target_name` + "." in `name`; false when `name` does not
// start so.
bool SuffixAfter(const std::string& name, const std::string& target_name, std::string* suffix) {
  // At least one character must follow the dot: for target "t", "t." is refused and "t.x" gives
  // "x".
  if (name.size() <= target_name.size() + 1 || name.compare(0, target_name.size(), target_name) != 0 ||
      name[target_name.size()] != '.') {
    return false;
  }
  *suffix = name.substr(target_name.size() + 1);
  return true;
}

bool AllAlnumOrDash(const std::string& text) {
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

bool AllDigits(const std::string& text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

}  // namespace

bool IsStagedNameOf(const std::string& name, const std::string& target_name) {
  const std::string prefix = target_name + kStagedTag;
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         AllAlnumOrDash(name.substr(prefix.size()));
}

bool IsEarlierStagedNameOf(const std::string& name, const std::string& target_name) {
  std::string suffix;
  if (!SuffixAfter(name, target_name, &suffix)) return false;
  if (suffix.size() == 6 && AllAlnumOrDash(suffix) && suffix.find('-') == std::string::npos) return true;
  const size_t dash = suffix.find('-');
  // Only the first dash splits the suffix, so "12-34" passes while "1-2-3" and "12-" fail.
  return dash != std::string::npos && AllDigits(suffix.substr(0, dash)) && AllDigits(suffix.substr(dash + 1));
}

}  // namespace c4
