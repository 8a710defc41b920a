#include "kestrel/repository_check.h"

#include <iostream>
#include <string>

#include "base/code_page.h"
#include "base/file_util.h"
#include "config/qora_config.h"
#include "kestrel/logging.h"

namespace kes {

namespace {

// One character from standard input; the end of input answers no.
bool AnswerIsYes() {
  const int answer = std::cin.get();
  return answer == 'y' || answer == 'Y';
}

}  // namespace

bool ConfirmArchiveRoot(const std::wstring& given_root, const std::wstring& unc_root) {
  TrackMethodLog trace("kes::ConfirmArchiveRoot");
  const std::wstring& configured = config::QoraConfigFile::Instance()->patientRootDir;
  if (base::IsSamePath(unc_root, configured)) return true;

  const std::string given_text = base::WideToUtf8(given_root);
  const std::string configured_text = base::WideToUtf8(configured);
  LOG_WARN("Image repository paths are not consist. param:{}, config:{}.", given_text,
           configured_text);
  std::cout << "Warning! Specified image repository path is not the same as TRQ server repository."
            << std::endl
            << "To migrate: " << given_text << std::endl
            << "TRQ server: " << configured_text << std::endl
            << "Do you want to continue? y/n:" << std::flush;
  if (AnswerIsYes()) {
    LOG_INFO("Continue migration.");
    return true;
  }
  LOG_INFO("Cancel migration.");
  return false;
}

}  // namespace kes
