#pragma once

// Moving the legacy store's files out of the archive and back. An item is
// one file with its place in the backup folder; an action is the items of
// one part of the store (the patient table, or the journal files).

#include <memory>
#include <string>
#include <vector>

namespace kes {

class BackupItem {
 public:
  BackupItem(const std::wstring& source, const std::wstring& backup_path);
  virtual ~BackupItem() = default;

  // Moves the file to its backup place / back to its source.
  virtual bool Backup(std::string* error);
  virtual bool Restore(std::string* error);

  const std::wstring& source() const { return source_; }
  const std::wstring& backup_path() const { return backup_path_; }
  // True while the file is at its backup place.
  bool done = false;

 protected:
  std::wstring source_;
  std::wstring backup_path_;
};

// The item of a sanity check: the file is copied, never moved, so the
// archive is left as it was. Restoring copies it back only where the source
// has gone meanwhile; a source still in place is kept and counts as
// restored, since a copy never replaces a file.
class BackupItemByCopy : public BackupItem {
 public:
  using BackupItem::BackupItem;
  bool Backup(std::string* error) override;
  bool Restore(std::string* error) override;
};

// The items are held by pointer so that each keeps its own kind; a copied
// action shares its items with the original.
class BackupAction {
 public:
  // `move` is true in a migration and false in a sanity check.
  explicit BackupAction(bool move);

  void AddItem(const std::wstring& source, const std::wstring& backup_path);
  // Every item in order; stops at the first that fails, with an error line.
  bool Backup();
  // Every item that was backed up, in order; stops at the first failure,
  // with an error line, so the later items stay at their backup place.
  bool Restore();

  const std::vector<std::shared_ptr<BackupItem>>& items() const { return items_; }

 private:
  bool move_;
  std::vector<std::shared_ptr<BackupItem>> items_;
};

}  // namespace kes
