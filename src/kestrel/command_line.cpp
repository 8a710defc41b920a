#include "kestrel/command_line.h"

#include <exception>
#include <iostream>
#include <string>

#include <boost/program_options.hpp>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/product_util.h"
#include "config/qora_config.h"
#include "kestrel/archive_root.h"
#include "kestrel/argument_splitter.h"
#include "kestrel/logging.h"
#include "platform/console.h"

namespace po = boost::program_options;

namespace kes {

namespace {

const char kRepoPath[] = "repo_path";

po::options_description MakeOptions() {
  po::options_description options("Usage: [-r] repo_path [-d] [-f]");
  options.add_options()
      ("repo_path,r", po::wvalue<std::wstring>(), "Image repository path")
      ("help,h", "Produce help message")
      ("debug,d", "Migration report level, default to info")
      ("force,f", "Not compare specified image repository path with TRQ server repository")
      ("check,c", "Sanity check instead of migration");
  return options;
}

// Every argument as received, the program path included, each followed by
// one blank.
std::string JoinArguments(int argc, const wchar_t* const* argv) {
  std::wstring text;
  for (int i = 0; i < argc; ++i) text.append(argv[i]).append(L" ");
  return base::WideToUtf8(text);
}

// False, with the parser's reason in `error`, when it refuses the arguments.
bool ParseOptions(int argc, const wchar_t* const* argv, const po::options_description& options,
                  po::variables_map* values, std::string* error) {
  po::positional_options_description positional;
  positional.add(kRepoPath, 1);
  try {
    ArgumentSplitter arguments(argc, argv);
    po::store(po::wcommand_line_parser(arguments.argc(), arguments.argv())
                  .options(options)
                  .positional(positional)
                  .run(),
              *values);
    po::notify(*values);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace

bool ParseCmdLine(int argc, const wchar_t* const* argv, std::wstring* archive_root,
                  int* report_level, bool* check, bool* force) {
  TrackMethodLog trace("kes::ParseCmdLine");
  LOG_INFO("The cmdline is: {}.", JoinArguments(argc, argv));

  const po::options_description options = MakeOptions();
  po::variables_map values;
  std::string error;
  if (!ParseOptions(argc, argv, options, &values, &error)) {
    LOG_ERROR("Failed to parse cmdline. Error: {}.", error);
    std::cerr << error << std::endl << options << std::endl;
    return false;
  }

  if (values.count("help")) {
    std::cout << options << std::endl;
    platform::PauseConsole();
    return false;
  }
  if (values.count("check")) *check = true;
  if (values.count("debug")) *report_level = 1;
  if (values.count(kRepoPath)) *archive_root = values[kRepoPath].as<std::wstring>();
  *force = values.count("force") > 0;

  if (archive_root->empty()) {
    LOG_ERROR("Image repository path is empty.");
    std::cerr << options << std::endl;
    platform::PauseConsole();
    return false;
  }

  std::wstring unc_root;
  if (!*force && !GetArchiveRootUncForm(*archive_root, unc_root)) {
    LOG_ERROR("Get UNC path from map drive failed!, path: {}", base::WideToUtf8(*archive_root));
    std::cout << "Get UNC path from map drive failed!" << std::endl;
    platform::PauseConsole();
    return false;
  }
  return true;
}

bool LoadQoraConfig(std::string* failure) {
  TrackMethodLog trace("kes::LoadQoraConfig");
  const std::wstring path = base::GetQoraConfigFilePath();
  const char* text = nullptr;
  if (!base::PathExists(path)) {
    text = "QORA config file doesn't exist.";
  } else if (!config::QoraConfigFile::Instance()->LoadConfig(path)) {
    text = "Failed to load QORA config file.";
  } else {
    return true;
  }
  LOG_FATAL("{}", text);
  if (failure) *failure = text;
  return false;
}

}  // namespace kes
