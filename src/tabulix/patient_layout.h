#pragma once

// The patient table's layouts: the current one, which the tool works on,
// and the two older ones that the open converts to it, with the tags of
// the production index. A table's layout is recognised field by field.

#include <string>

#include "platform/c4/c4dll.h"

class FieldList4;

namespace tabulix {

enum class Layout { kUnknown, kOldest, kMiddle, kCurrent };

// The field lists, in field order, each ended by an entry whose name is
// null (the shape d4create takes). Current: fifteen fields; middle: the
// current without EXTNUM; oldest: twelve text fields, DATE as "DD/MM/YY".
extern const FIELD4INFO kCurrentLayoutFields[];
extern const FIELD4INFO kMiddleLayoutFields[];
extern const FIELD4INFO kOldestLayoutFields[];

// CRITERE_NOM, CRITERE_NUMERO and CRITERE_EXTNUM, ended by a null name.
extern const TAG4INFO kPatientTags[];
constexpr const char* kTagByName = "CRITERE_NOM";
constexpr const char* kTagByNumber = "CRITERE_NUMERO";
constexpr const char* kTagByExternalId = "CRITERE_EXTNUM";

// The layout whose list equals `fields` entry by entry: same count, and
// for every entry the same name (exact), type, width and decimals.
Layout RecognizeLayout(const FieldList4& fields);
// The same for an open table; kUnknown for a null one.
Layout RecognizeLayout(DATA4* table);
// The same for the data file at `path`, from its header alone: the table
// is not opened, locked, or read further. kUnknown when it cannot be read.
Layout DataFileLayout(const std::string& path);

// "current", "middle", "oldest" or "unknown", for messages.
const char* LayoutName(Layout layout);

// 0 when the open table's production index holds all three tags; else -1
// and `error` names the missing tags. Without CRITERE_NUMERO or
// CRITERE_EXTNUM nothing would keep numbers or external ids from
// repeating, so the open must fail then.
int CheckPatientTags(DATA4* table, std::string* error);

}  // namespace tabulix
