#pragma once

// Writes a whole compound index from tags held in memory. The file is
// always made anew, so it holds no free nodes and each tag's B-tree is
// packed full from its sorted keys.

#include <string>
#include <vector>

#include "platform/c4/error.h"
#include "platform/c4/tag_index.h"

namespace c4 {

struct CdxTagImage {
  const TagDef* def;
  const KeyList* keys;
};

// The bytes of the index file; false when an expression does not fit the
// header's expression pool or two tags share a name.
bool BuildCdx(const std::vector<CdxTagImage>& tags, std::string* bytes, Error* err);

}  // namespace c4
