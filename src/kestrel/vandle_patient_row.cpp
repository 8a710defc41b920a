#include "kestrel/vandle_patient_row.h"

#include <string>

namespace soci {

namespace {

// The row's columns found by name. Each lookup by name costs the values a
// text made and a map searched, some eighty times a row; the columns come
// in the order they are read, so the next position is tried first and a
// full search is only the way back from a surprise.
class Columns {
 public:
  explicit Columns(const values& row) : row_(row), count_(row.get_number_of_columns()) {}

  bool IsNull(const char* column) { return row_.get_indicator(Find(column)) == i_null; }

  std::string GetText(const char* column) {
    const std::size_t at = Find(column);
    return row_.get_indicator(at) == i_null ? std::string() : row_.get<std::string>(at);
  }

  int GetInt(const char* column) { return row_.get<int>(Find(column)); }

 private:
  // A column is read twice in a row (its null test, then its value): the
  // last one found is tried before the next.
  std::size_t Find(const char* column) {
    if (Is(last_, column)) return last_;
    if (Is(last_ + 1, column)) return ++last_;
    for (std::size_t at = 0; at < count_; ++at) {
      if (Is(at, column)) return last_ = at;
    }
    throw soci_error(std::string("Column '") + column + "' not found");
  }

  bool Is(std::size_t at, const char* column) const {
    return at < count_ && row_.get_properties(at).get_name() == column;
  }

  const values& row_;
  const std::size_t count_;
  std::size_t last_ = 0;
};

}  // namespace

void type_conversion<kes::VandlePatient>::from_base(const values& row, indicator /*ind*/,
                                                    kes::VandlePatient& patient) {
  Columns columns(row);
  if (columns.IsNull("pt_key")) throw soci_error("Null value not allowed for pt_key");
  patient.pt_key = columns.GetInt("pt_key");
  patient.ctime = columns.GetText("ctime");
  if (columns.IsNull("guid")) throw soci_error("Null value not allowed for guid");
  patient.guid = columns.GetText("guid");
  if (columns.IsNull("vnum")) throw soci_error("Null value not allowed for vNum");
  patient.vnum = columns.GetInt("vnum");
  patient.patient_id = columns.GetText("patient_id");
  patient.rivo_patient_id = columns.GetText("rivo_patient_id");
  patient.rivo_id = columns.GetText("rivo_id");
  patient.insurance_number = columns.GetText("insurance_number");
  patient.last_name = columns.GetText("last_name");
  patient.first_name = columns.GetText("first_name");
  patient.middle_name = columns.GetText("middle_name");
  patient.prefix = columns.GetText("prefix");
  patient.suffix = columns.GetText("suffix");
  patient.birth_date = columns.GetText("birth_date");
  patient.sex = columns.GetText("sex");
  patient.pregnancy = columns.GetText("pregnancy");
  patient.address = columns.GetText("address");
  patient.town = columns.GetText("town");
  patient.postal_code = columns.GetText("postal_code");
  patient.cellular_phone = columns.GetText("cellular_phone");
  patient.home_phone = columns.GetText("home_phone");
  patient.work_phone = columns.GetText("work_phone");
  patient.comments = columns.GetText("comments");
  patient.email = columns.GetText("email");
  patient.first_name_ideograms = columns.GetText("first_name_ideograms");
  patient.last_name_ideograms = columns.GetText("last_name_ideograms");
  patient.photo.clear();
}

}  // namespace soci
