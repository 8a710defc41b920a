#include "base/uuid.h"

#include <algorithm>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "base/code_page.h"

namespace base {

namespace {

constexpr size_t kShortIdLength = 20;

}  // namespace

std::string GenerateUuid() {
  // A generator per call: calls are rare, and nothing is shared between
  // threads or left seeded in the process.
  boost::uuids::random_generator generator;
  return boost::uuids::to_string(generator());
}

std::wstring GenerateUuidW() { return Utf8ToWide(GenerateUuid()); }

std::string GenerateShortId() {
  std::string id = GenerateUuid();
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  id.resize(kShortIdLength);
  return id;
}

std::wstring GenerateShortIdW() { return Utf8ToWide(GenerateShortId()); }

}  // namespace base
