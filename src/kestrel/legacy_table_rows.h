#pragma once

// The rows of the legacy patient table's data file ("PATIENTS.DBF") that
// carry no deletion mark, read from the file's own header and records, so
// that what an ingest tool made of the table can be weighed against it.

#include <string>

namespace kes {

// False, with the reason in `error`, when the file cannot be read or its
// header is no data file's. Records that the header counts but the file
// does not hold are not counted.
bool CountLiveTableRows(const std::wstring& dbf_path, long& rows, std::string* error);

}  // namespace kes
