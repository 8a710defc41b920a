#pragma once

// Where the imaging server product keeps its files on this machine. Every
// path function gives an empty text, never an error, when the information
// is missing; callers decide what that means. Nothing here logs or throws.

#include <string>

namespace base {

// The folder shared by all users' documents, or empty.
std::wstring GetCommonDocumentsDir();

// The server's "config.json" under the common documents folder; empty when
// that folder is.
std::wstring GetQoraConfigFilePath();

// The "config.xml" of the maker's second product under the common documents
// folder; empty when that folder is.
std::wstring GetOrrinConfigXmlPath();

// A text value of the server's registry key. False when the key or value is
// missing, is not of a string type, or is longer than 259 characters.
bool ReadQoraRegistryValue(const std::wstring& value_name, std::wstring& out);

// The server's install folder, or empty.
std::wstring GetQoraInstallDir();

// The database backup tool: the install folder joined with the tool's
// relative path, written with the system's separators; empty when either is
// missing or empty.
std::wstring GetDbBackupToolPath();

// The imaging suite's web server configuration; empty when the suite's
// install folder is missing or empty.
std::wstring GetNginxConfPath();

// The legacy imaging program's folder under the common application-data
// folder, or empty.
std::wstring GetPqDataDir();

// The server's log folder, created when missing; empty when there is no
// data folder or the folder cannot be created (a file in its place included).
std::wstring GetQoraLogDir();

// The database backup tool's result file in the log folder; empty when the
// log folder is.
std::wstring GetDbBackupResultFilePath();

// The archive root's "Quarantine" folder, found whatever its letter case,
// created when missing; empty when it cannot be created or a file stands in
// its place.
std::wstring GetQuarantineDir(const std::wstring& archive_root);

}  // namespace base
