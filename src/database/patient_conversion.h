#pragma once

// How database::Patient and database::PatientDir are bound to statements:
// every field is a named value under its column name, so a statement binds
// the fields whose ":name" it holds and ignores the rest.

#include <soci/boost-optional.h>
#include <soci/type-conversion-traits.h>
#include <soci/values.h>

#include "database/patient.h"

namespace soci {

template <>
struct type_conversion<database::Patient> {
  typedef values base_type;
  static void from_base(const values& v, indicator ind, database::Patient& p);
  static void to_base(const database::Patient& p, values& v, indicator& ind);
};

template <>
struct type_conversion<database::PatientDir> {
  typedef values base_type;
  static void from_base(const values& v, indicator ind, database::PatientDir& d);
  static void to_base(const database::PatientDir& d, values& v, indicator& ind);
};

}  // namespace soci
