#include "kestrel/backup_action.h"

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "kestrel/kill_point.h"

namespace kes {

BackupItem::BackupItem(const std::wstring& source, const std::wstring& backup_path)
    : source_(source), backup_path_(backup_path) {}

bool BackupItem::Backup(std::string* error) { return base::MovePath(source_, backup_path_, error); }

bool BackupItem::Restore(std::string* error) { return base::MovePath(backup_path_, source_, error); }

bool BackupItemByCopy::Backup(std::string* error) {
  return base::CopyFile(source_, backup_path_, error);
}

bool BackupItemByCopy::Restore(std::string* error) {
  // The source was only copied, so it is normally still there and is the
  // file to keep: the copy is put back only where the source has gone, and
  // never over a file.
  if (base::PathExists(source_)) return true;
  return base::CopyFile(backup_path_, source_, error);
}

BackupAction::BackupAction(bool move) : move_(move) {}

void BackupAction::AddItem(const std::wstring& source, const std::wstring& backup_path) {
  if (move_) {
    items_.push_back(std::make_shared<BackupItem>(source, backup_path));
  } else {
    items_.push_back(std::make_shared<BackupItemByCopy>(source, backup_path));
  }
}

bool BackupAction::Backup() {
  std::string error;
  for (const std::shared_ptr<BackupItem>& item : items_) {
    item->done = item->Backup(&error);
    if (!item->done) {
      LOG_ERROR("Failed to backup file from {} to {}:{}", base::WideToUtf8(item->source()),
                base::WideToUtf8(item->backup_path()), error);
      return false;
    }
    error.clear();
    KES_KILL_POINT("backup_moved");
  }
  return true;
}

bool BackupAction::Restore() {
  std::string error;
  for (const std::shared_ptr<BackupItem>& item : items_) {
    if (!item->done) continue;
    if (!item->Restore(&error)) {
      LOG_ERROR("Failed to restore file from {} to {}:{}", base::WideToUtf8(item->backup_path()),
                base::WideToUtf8(item->source()), error);
      return false;
    }
    item->done = false;
    error.clear();
  }
  return true;
}

}  // namespace kes
