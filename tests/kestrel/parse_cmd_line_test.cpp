#include "kestrel/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "kestrel/support/log_capture.h"
#include "support/null_input.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

struct Parsed {
  bool ok = false;
  std::wstring root;
  int level = 0;
  bool check = false;
  bool force = false;
};

Parsed Parse(const std::vector<std::wstring>& arguments) {
  std::vector<const wchar_t*> argv;
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  Parsed parsed;
  parsed.ok = kes::ParseCmdLine(static_cast<int>(argv.size()), argv.data(), &parsed.root,
                                &parsed.level, &parsed.check, &parsed.force);
  return parsed;
}

// A machine without a registry, so no drive is mapped (on Windows, the
// system's, where none is). Standard input is no terminal while a test
// runs, so that help and refusals never wait for a key, even when the tests
// are run from a console.
class ParseCmdLineTest : public ::testing::Test {
 protected:
  testing_support::ScopedNullInput null_input_;
  TempDir machine_;
  ScopedEnv env_{"WINHOST_ROOT", machine_.Utf8()};
  testing_support::ScopedLogCapture log_;
};

TEST_F(ParseCmdLineTest, ReadsTheRootAndTheSwitches) {
  const struct {
    std::vector<std::wstring> arguments;
    std::wstring root;
    int level;
    bool check;
    bool force;
  } cases[] = {
      {{L"kestrel", L"D:\\repo"}, L"D:\\repo", 0, false, false},
      {{L"kestrel", L"-r", L"D:\\repo", L"-d", L"-c", L"-f"}, L"D:\\repo", 1, true, true},
      {{L"kestrel", L"--check", L"--repo_path=D:\\repo", L"--debug"}, L"D:\\repo", 1, true, false},
      // kestrel "D:\repo\" -d, as the platform splits it.
      {{L"kestrel", L"D:\\repo\" -d"}, L"D:\\repo", 1, false, false},
      {{L"kestrel", L"-c", L"D:\\my repo\" -d -f"}, L"D:\\my repo", 1, true, true},
      // The root keeps its letters as given: names are not UTF-8 bound.
      {{L"kestrel", L"/data/r\u00e9po\u4e2d/"}, L"/data/r\u00e9po\u4e2d/", 0, false, false},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    const std::string label = base::WideToUtf8(c.arguments.back());
    EXPECT_TRUE(parsed.ok) << label;
    EXPECT_EQ(parsed.root, c.root) << label;
    EXPECT_EQ(parsed.level, c.level) << label;
    EXPECT_EQ(parsed.check, c.check) << label;
    EXPECT_EQ(parsed.force, c.force) << label;
  }
  EXPECT_TRUE(log_.HasLine("INFO", "The cmdline is: kestrel D:\\repo\" -d .")) << log_.Text();
}

TEST_F(ParseCmdLineTest, RefusesWhatIsNotARun) {
  const struct {
    std::vector<std::wstring> arguments;
    const char* log_line;
  } cases[] = {
      {{L"kestrel"}, "Image repository path is empty."},
      {{L"kestrel", L"-d", L"-c"}, "Image repository path is empty."},
      {{L"kestrel", L"-h"}, "The cmdline is: kestrel -h ."},
      {{L"kestrel", L"-h", L"D:\\repo"}, "The cmdline is: kestrel -h D:\\repo ."},
      {{L"kestrel", L"-x", L"D:\\repo"}, "Failed to parse cmdline. Error: unrecognised option '-x'."},
      {{L"kestrel", L"D:\\a", L"D:\\b"}, "Failed to parse cmdline. Error: too many positional options"},
      {{L"kestrel", L"-r", L"D:\\a", L"D:\\b"}, "Failed to parse cmdline. Error: option '--repo_path' cannot be specified more than once."},
      {{L"kestrel", L"-r"}, "Failed to parse cmdline. Error: the required argument for option '--repo_path' is missing."},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    const std::string label = base::WideToUtf8(c.arguments.back());
    EXPECT_FALSE(parsed.ok) << label;
    EXPECT_TRUE(log_.HasLine(c.log_line[0] == 'T' ? "INFO" : "ERROR", c.log_line)) << label << "\n"
                                                                                   << log_.Text();
  }
}

}  // namespace
