#pragma once

// Reading a row of "v$internal_patient" into a kes::VandlePatient, by
// column name. pt_key, guid and vnum must not be NULL; a NULL text reads as
// the empty text. The photo is emptied: the reader fills it in itself.

#include <soci/soci.h>

#include "kestrel/vandle_patient.h"

namespace soci {

template <>
struct type_conversion<kes::VandlePatient> {
  typedef values base_type;
  static void from_base(const values& row, indicator ind, kes::VandlePatient& patient);
};

}  // namespace soci
