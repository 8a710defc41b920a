#include "database/repair_history.h"

namespace database {

const std::wstring kImageRepoPlaceholder = L"%ImageRepo%";
const std::wstring kRepairFixed = L"Fixed";

}  // namespace database
