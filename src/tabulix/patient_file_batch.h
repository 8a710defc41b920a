#pragma once

// The patient files of many patients written together, as the check at
// open writes them all: each file is still written whole under a temporary
// name and renamed over the old one, but the batch reaches the disk in one
// flush at the end instead of one per file, and each root folder is listed
// once instead of at every patient. Each file is staged under a name fixed
// per folder: the batch runs only under the table's exclusive lock, and a
// staged file that a cut batch left is taken over by the next.

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tabulix {

class PatientFileBatch {
 public:
  // Every folder the batch writes in must lie inside `tree`, as for
  // WritePatientFile.
  explicit PatientFileBatch(std::string tree) : tree_(std::move(tree)) {}

  // As WritePatientFile, without the flush.
  bool Write(const std::string& root, const std::string& number, const std::string& text,
             std::string* error);

  // Forces every file and folder of the batch to the disk. Until it
  // returns true a power cut may lose any of them.
  bool Finish(std::string* error);

 private:
  // A root's entries: names as they are, and by their lower-case form.
  struct Listing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> by_lower;
    void Add(const std::string& name);
    // The entry named `name` ignoring ASCII case, an exact match first.
    bool Find(const std::string& name, std::string* found) const;
  };

  Listing* Listed(const std::string& root, std::string* error);

  std::string tree_;
  std::map<std::string, Listing> roots_;
  std::vector<std::string> written_;  // files and new folders, for a file-by-file flush
};

}  // namespace tabulix
