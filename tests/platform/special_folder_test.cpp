#include "platform/special_folder.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Only the shared folders the product uses are known, in both builds.
TEST(SpecialFolderTest, AnUnknownIdFailsAndLeavesTheOutputAlone) {
  for (const int csidl : {5, 0x1a, -1}) {
    std::wstring path = L"untouched";
    EXPECT_FALSE(platform::GetSpecialFolderPath(csidl, &path)) << csidl;
    EXPECT_EQ(path, L"untouched");
  }
}

}  // namespace
