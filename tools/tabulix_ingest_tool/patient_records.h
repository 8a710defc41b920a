#pragma once

// Turns one live row of the legacy patient table into journal records.
//
// Field by field (values UTF-8, trailing blanks removed, empty values left
// out so that the database holds NULL):
//   NUMERO   -> patient_id, and the folder "%AR%\<first character>.KXM\<NUMERO>"
//               (the per-letter folder the table tool writes FILEDATA.TXT in)
//   NOM      -> last_name             PRENOM   -> first_name
//   NOMKJ    -> last_name_ideograms   PRENOMKJ -> first_name_ideograms
//   DATE     -> birth_date as YYYY-MM-DD (CCYYMMDD in the table); a value
//               that is not eight digits is passed on as it stands
//   SECU     -> insurance_number      RUE      -> address
//   CODE     -> postal_code           VILLE    -> town
//   TEL1     -> home_phone            TEL2     -> cellular_phone
//   INFO     -> comments (line breaks kept)
//   EXTNUM   -> rivo_patient_id (the practice-management id)
//   PHOTO    -> nothing: a one-character flag; legacy tables keep no photo
//               name, and the upgrade tool takes no photo from the database
//               for these archives.
// Columns with no table field: pt_key is the record number, guid a new
// UUID, vnum 1 (a live row); ctime, sex, pregnancy and the rest stay NULL.
// A row without NUMERO gets no folder record.

#include <vector>

#include "journal/journal_record.h"
#include "tabulix_ingest_tool/patient_table_reader.h"

namespace ingest {

void AppendPatientRecords(const TableRow& row, std::vector<journal::Record>& records);

// "%AR%\P.KXM\P0000001" for NUMERO "P0000001".
std::string PatientFolderPath(const std::string& numero);

// "19310224" -> "1931-02-24"; anything that is not eight digits unchanged.
std::string BirthDateText(const std::string& date);

}  // namespace ingest
