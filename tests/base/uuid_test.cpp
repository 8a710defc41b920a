#include "base/uuid.h"

#include <set>

#include <gtest/gtest.h>

#include "base/code_page.h"

namespace {

constexpr int kDraws = 500;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsVariantDigit(char c) { return c == '8' || c == '9' || c == 'a' || c == 'b'; }

void ExpectUuidShape(const std::string& uuid) {
  ASSERT_EQ(uuid.size(), 36u) << uuid;
  for (size_t i = 0; i < uuid.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? uuid[i] == '-' : IsLowerHex(uuid[i])) << uuid << " at " << i;
  }
  EXPECT_EQ(uuid[14], '4') << uuid;
  EXPECT_TRUE(IsVariantDigit(uuid[19])) << uuid;
}

void ExpectShortIdShape(const std::string& id) {
  ASSERT_EQ(id.size(), 20u) << id;
  for (char c : id) EXPECT_TRUE(IsLowerHex(c)) << id;
  EXPECT_EQ(id[12], '4') << id;
  EXPECT_TRUE(IsVariantDigit(id[16])) << id;
}

TEST(UuidTest, UuidTextsAreRandomVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < kDraws; ++i) {
    std::string uuid = base::GenerateUuid();
    ExpectUuidShape(uuid);
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDraws));
}

TEST(UuidTest, ShortIdsAreTheFirstTwentyDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < kDraws; ++i) {
    std::string id = base::GenerateShortId();
    ExpectShortIdShape(id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDraws));
}

TEST(UuidTest, WideFormsHaveTheSameShape) {
  for (int i = 0; i < 20; ++i) {
    std::wstring uuid = base::GenerateUuidW();
    std::wstring id = base::GenerateShortIdW();
    ExpectUuidShape(base::WideToUtf8(uuid));
    ExpectShortIdShape(base::WideToUtf8(id));
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(id.size(), 20u);
  }
}

}  // namespace
