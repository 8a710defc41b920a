#pragma once

// The direct entries of a folder, in the order the file system lists them,
// each with its type read once. Errors come back as results, never thrown.

#include <string>
#include <vector>

namespace kes {

enum class EntryType {
  kUnknown,  // the type could not be read
  kFile,
  kFolder,
  kOther,
};

struct DirEntry {
  std::wstring name;
  std::wstring path;  // the folder joined with the name
  EntryType type = EntryType::kUnknown;
  // The entry itself is a link (on Windows any reparse point, a junction
  // too); `type` is its target's.
  bool link = false;
  // False when the name on disk is no valid UTF-8 (a Linux file server
  // allows any bytes). `name` and `path` then show each byte that does not
  // decode as "\xHH" and name nothing on disk: such an entry is only to be
  // reported, never acted on.
  bool name_decoded = true;
};

// False when the folder cannot be opened or walked through to its end;
// `entries` then holds what was read before the failure and `error` (when
// given) the system's message.
bool ListDirEntries(const std::wstring& dir, std::vector<DirEntry>& entries,
                    std::string* error);

// The type of one path, following links; kUnknown when it cannot be read
// or the path does not exist.
EntryType GetEntryType(const std::wstring& path);

// `dir` joined with `name` as it is stored there, whatever its ASCII letter
// case (see platform/file_name_case.h). Used for the fixed names of a
// legacy archive.
std::wstring ResolveFixedName(const std::wstring& dir, const std::wstring& name);

// ResolveFixedName into `path`, returning whether that path exists (links
// followed, as base::PathExists would say) without a second look at it.
bool ResolveExistingFixedName(const std::wstring& dir, const std::wstring& name,
                              std::wstring& path);

// While one lives, ResolveExistingFixedName answers for `dir` from
// `entries`, the folder's listing that the caller made, instead of reading
// the folder again: a folder is listed once a visit. Only for a span in
// which the folder does not change (the lookup of its patient); one scope
// a thread at a time, the innermost answering.
class ListedFolderScope {
 public:
  ListedFolderScope(const std::wstring& dir, const std::vector<DirEntry>& entries);
  ~ListedFolderScope();
  ListedFolderScope(const ListedFolderScope&) = delete;
  ListedFolderScope& operator=(const ListedFolderScope&) = delete;

  const std::wstring& dir() const { return dir_; }
  const std::vector<DirEntry>& entries() const { return entries_; }

 private:
  const std::wstring& dir_;
  const std::vector<DirEntry>& entries_;
  const ListedFolderScope* outer_;
};

// The entry of a folder's listing that ResolveFixedName would find for
// `name`: the one named exactly so, else the first listed whose name equals
// it ignoring ASCII case; nullptr when none. For callers that listed the
// folder already. The entry exists when its type is not kUnknown.
const DirEntry* FindFixedEntry(const std::vector<DirEntry>& entries, const std::wstring& name);

// The last element of a path (either separator), trailing separators
// ignored: the name a folder has in its parent's listing.
std::wstring LastPathElement(const std::wstring& path);

}  // namespace kes
