// The legacy store's conversion into "patient.db" by the two ingest tools
// installed beside the upgrade tool.

#include <string>

#include <boost/format.hpp>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "base/path.h"
#include "base/process_util.h"
#include "kestrel/archive_rules.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "kestrel/kill_point.h"
#include "kestrel/legacy_table_rows.h"
#include "kestrel/logging.h"
#include "kestrel/tool_exit.h"
#include "kestrel/upgrade_manager.h"
#include "kestrel/vandle_db_handler.h"

namespace kes {

namespace {

// Each tool in a folder of its own name beside the upgrade tool.
const wchar_t kTabulixIngestTool[] = L"tabulix_ingest_tool";
const wchar_t kJournalIngestTool[] = L"jrn_ingest_tool";
const wchar_t kPatientDbName[] = L"patient.db";
// The table tool's command line ends in a blank, the journal tool's does not.
const wchar_t kTabulixCommand[] = L"\"%ls\" -p \"%ls\" -o \"%ls\" ";
const wchar_t kJournalCommand[] = L"\"%ls\" -p \"%ls\" -o \"%ls\"";

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

std::wstring ToolPath(const std::wstring& name) {
  return base::JoinPath(base::JoinPath(base::GetExeDir(), name), name + L".exe");
}

std::wstring FormatCommand(const wchar_t* format, const std::wstring& tool,
                           const std::wstring& input, const std::wstring& output) {
  return (boost::wformat(format) % tool % input % output).str();
}

}  // namespace

std::wstring UpgradeManager::PrepareVandlePatientDb() {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareVandlePatientDb");
  return ConvertJournalToDb(PrepareVandleJournalFile());
}

std::wstring UpgradeManager::PrepareVandleJournalFile() {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareVandleJournalFile");
  switch (trq_version_) {
    case kVrd:
    case kTrq7InVrdFormat:
      // The patient table lies in the backup folder; generation 2's journal
      // files stay there as part of the backup only.
      return ConvertTabulixToJournal(backup_dir_);
    case kTrq7:
    case kTrq8:
      return backup_dir_;
    default:
      return L"";
  }
}

std::wstring UpgradeManager::ConvertTabulixToJournal(const std::wstring& table_folder) {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConvertTabulixToJournal");
  if (!base::PathExists(table_folder)) {
    LOG_ERROR("Tabulix path not existed:{}", U8(table_folder));
    return L"";
  }
  const std::wstring tool = GetTabulixIngestToolPath();
  LOG_INFO("Tabulix ingest tool path:{}", U8(tool));
  if (!base::PathExists(tool)) {
    LOG_ERROR("Tabulix ingest tool not existed.");
    return L"";
  }
  const std::wstring output = base::JoinPath(backup_dir_, kJournalOutputFolder);
  LOG_INFO("Journal output path:{}", U8(output));
  const std::wstring command = FormatCommand(kTabulixCommand, tool, table_folder, output);
  LOG_INFO("Run cmd:{}", U8(command));

  base::ProcessExit exit;
  // A tool stopped by a signal did not finish: what it left is not a result.
  const bool ran = base::RunProcessAndWait(command, true, &exit) && !exit.signaled;
  if (!ran) LOG_ERROR("Run tabulix ingest tool failed!");
  LogToolExit(exit);
  KES_KILL_POINT("conversion");
  return ran ? output : L"";
}

std::wstring UpgradeManager::ConvertJournalToDb(const std::wstring& journal_folder) {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConvertJournalToDb");
  if (!base::PathExists(journal_folder)) {
    LOG_ERROR("Journal file not existed:{}", U8(journal_folder));
    return L"";
  }
  const std::wstring tool = GetJournalIngestToolPath();
  LOG_INFO("ZadeziDuru journal ingest tool path:{}", U8(tool));
  if (!base::PathExists(tool)) {
    LOG_ERROR("Journal ingest tool not existed.");
    return L"";
  }
  const std::wstring output = base::JoinPath(backup_dir_, kDbOutputFolder);
  LOG_INFO("Patient db output dir:{}", U8(output));

  // The tool finds its own files in its folder.
  const std::wstring previous_dir = base::GetCurrentDir();
  const std::wstring tool_dir = base::GetParentPath(tool);
  LOG_INFO("Set current dir:{}", U8(tool_dir));
  if (!base::SetCurrentDir(tool_dir)) {
    LOG_ERROR("Change current dir failed!");
    return L"";
  }
  const std::wstring command = FormatCommand(kJournalCommand, tool, journal_folder, output);
  LOG_INFO("Run cmd:{}", U8(command));

  base::ProcessExit exit;
  bool ran = false;
  try {
    ran = base::RunProcessAndWait(command, true, &exit) && !exit.signaled;
  } catch (...) {
    base::SetCurrentDir(previous_dir);
    throw;
  }
  if (!ran) LOG_ERROR("Run journal ingest tool failed!");
  base::SetCurrentDir(previous_dir);
  LOG_INFO("Set current dir:{}", U8(previous_dir));
  LogToolExit(exit);
  KES_KILL_POINT("conversion");
  return ran ? base::JoinPath(output, kPatientDbName) : L"";
}

std::wstring UpgradeManager::GetTabulixIngestToolPath() {
  kes::TrackMethodLog trace("kes::UpgradeManager::GetTabulixIngestToolPath");
  return ToolPath(kTabulixIngestTool);
}

std::wstring UpgradeManager::GetJournalIngestToolPath() {
  kes::TrackMethodLog trace("kes::UpgradeManager::GetJournalIngestToolPath");
  return ToolPath(kJournalIngestTool);
}

int UpgradeManager::ConvertedDbHoldsTheStore(int patients) {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConvertedDbHoldsTheStore");
  if (patients > 0) return 0;
  if (trq_version_ == kVrd || trq_version_ == kTrq7InVrdFormat) {
    return ConvertedDbHoldsTheTable() ? 0 : 6;
  }
  return ConvertedDbHoldsTheJournal();
}

// Other ingest tools than the project's may leave an empty database when
// they fail; a table with live rows never converts to one.
bool UpgradeManager::ConvertedDbHoldsTheTable() {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConvertedDbHoldsTheTable");
  const std::wstring table = ResolveFixedName(backup_dir_, kPatientsDbf);
  long rows = 0;
  std::string error;
  if (!CountLiveTableRows(table, rows, &error)) {
    LOG_ERROR("The SQLite database holds no patient, and the legacy table {} cannot be read: {}.",
              U8(table), error);
    return false;
  }
  if (rows == 0) return true;
  LOG_ERROR("The SQLite database holds no patient, but the legacy table {} holds {} live row(s).",
            U8(table), rows);
  return false;
}

// The journal files cannot be counted as the table can. A journal whose
// patients were all deleted still leaves their rows, and a folder with its
// own "FILEDATA.TXT" converts without the journal; a database without any
// row beside a folder that only the journal could name is a conversion
// that failed.
int UpgradeManager::ConvertedDbHoldsTheJournal() {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConvertedDbHoldsTheJournal");
  bool any_row = false;
  if (!vandle_db_handler_->HoldsAnyRow(any_row)) return 7;
  std::wstring folder;
  if (any_row || !FindBucketFolderWithoutFileData(archive_root_, folder)) return 0;
  LOG_ERROR("The SQLite database holds no patient and no folder, but the patient folder {} has "
            "no FILEDATA.TXT.",
            U8(folder));
  return 6;
}

}  // namespace kes
