#include "kestrel/sanity_check.h"

namespace kes {

SanityCheck::~SanityCheck() = default;

std::wstring SanityCheck::MoveToQuarantineFolder(const std::wstring& patient_dir) {
  return patient_dir;
}

std::wstring SanityCheck::MigratePatientPhoto(const std::wstring& /*patient_dir*/,
                                              const std::wstring& photo) {
  return photo;
}

}  // namespace kes
