#pragma once

// The rows of an older-layout table carried into a current-layout one.

#include <string>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"

namespace tabulix {

// Appends every live row of `from` (of layout `layout`, middle or oldest),
// in record order, to `to` (current layout): fields of the same name as
// text (INFO without trailing blanks), EXTNUM from NUMERO, the oldest
// layout's DATE made a real date, fields the old layout lacks blank and
// MULTI dropped. Deleted rows stay behind. 0 when every live row is in;
// else -1 and `error` says which row could not be added (a unique tag
// refusing its key counts: that patient would be lost).
int CopyLiveRows(DATA4* from, Layout layout, DATA4* to, std::string* error);

// The oldest layout's DATE ("DD/MM/YY", two-digit year of the 1900s) as
// the eight characters "CCYYMMDD" of a date field. A blank text gives "";
// so does a text that is no real date, and then `valid` is false.
std::string OldestDateToDate(const std::string& text, bool* valid);

}  // namespace tabulix
