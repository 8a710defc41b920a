#pragma once

// Reads what the layer needs of a compound index written by any xBase
// program: the tag directory and each tag's definition. The tags' B-trees
// can be walked too (to check a file against the rows); every offset,
// count and length is checked against the file, so a damaged index gives
// an error and never a read outside it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/c4/error.h"
#include "platform/c4/tag_index.h"

namespace c4 {

struct CdxTagInfo {
  TagDef def;  // unique is r4unique for a unique or candidate tag, else 0
  uint32_t header_offset = 0;
  uint32_t root = 0;
};

bool ReadCdxTags(const std::string& bytes, const std::string& path, std::vector<CdxTagInfo>* tags,
                 Error* err);
// The same from the file at `path`, reading only the nodes it needs: a
// table's open does not read the whole index for its tags' definitions.
bool ReadCdxTagsFromFile(const std::string& path, std::vector<CdxTagInfo>* tags, Error* err);

// The keys of one tag in index order, each with its record number.
bool ReadCdxKeys(const std::string& bytes, const std::string& path, const CdxTagInfo& tag,
                 std::vector<std::pair<std::string, uint32_t>>* keys, Error* err);

}  // namespace c4
