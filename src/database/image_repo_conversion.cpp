// An image_repo row read by column name (every column required) and written
// as named values, of which a statement binds those it mentions.

#include <soci/soci.h>

#include "database/image_repo_dao.h"

namespace soci {

void type_conversion<database::ImageRepo>::from_base(const values& v, indicator,
                                                      database::ImageRepo& r) {
  r.id = v.get<int>("id");
  r.path = v.get<std::wstring>("path");
  r.uid = v.get<std::wstring>("uid");
  r.active = v.get<int>("active");
  r.create_time = v.get<std::tm>("create_time");
  r.update_time = v.get<std::tm>("update_time");
}

void type_conversion<database::ImageRepo>::to_base(const database::ImageRepo& r, values& v,
                                                    indicator& ind) {
  v.set("id", r.id, i_ok);
  v.set("path", r.path, i_ok);
  v.set("active", r.active, i_ok);
  v.set("uid", r.uid, i_ok);
  v.set("create_time", r.create_time, i_ok);
  v.set("update_time", r.update_time, i_ok);
  ind = i_ok;
}

}  // namespace soci
