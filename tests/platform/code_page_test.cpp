#include "platform/code_page.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;

TEST(PlatformCodePageTest, AnsiCodePageIsReadFromTheEnvironment) {
  struct Case {
    const char* value;
    uint32_t expected;
  } cases[] = {{"", 1252}, {"932", 932}, {"1250", 1250}, {"junk", 1252}, {"0", 1252}, {"12x", 1252}};
  for (const auto& c : cases) {
    ScopedEnv acp("WINHOST_ACP", c.value);
    EXPECT_EQ(platform::AnsiCodePage(), c.expected) << c.value;
  }
}

TEST(PlatformCodePageTest, UnknownCodePageIsReported) {
  std::wstring wide;
  std::string narrow;
  EXPECT_FALSE(platform::DecodeCodePage(4242, "a", 1, &wide));
  EXPECT_FALSE(platform::EncodeCodePage(4242, L"a", 1, &narrow));
  EXPECT_TRUE(platform::DecodeCodePage(0, "a", 1, &wide));
  EXPECT_EQ(wide, L"a");
}

}  // namespace
