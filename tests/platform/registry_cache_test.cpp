#include "platform/registry_cache.h"

#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/registry_file.h"
#include "support/temp_dir.h"

namespace {

using platform::RegistryCache;
using platform::RegistryTree;
using testing_support::TempDir;

constexpr std::time_t kSomeTime = 1000000000;

class RegistryCacheTest : public ::testing::Test {
 protected:
  // A file whose one value "V" holds `text`; the file's size follows its
  // length. Without a time the file keeps the one of its writing.
  void WriteRegistry(const std::string& text, std::time_t mtime = 0) {
    testing_support::WriteFile(path_,
                               "Windows Registry Editor Version 5.00\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellam]\n"
                               "\"V\"=\"" + text + "\"\n");
    if (mtime != 0) boost::filesystem::last_write_time(path_, mtime);
  }

  // The value "V" as the cache hands it out; "(none)" when missing.
  std::string ReadValue() {
    const std::shared_ptr<const RegistryTree> tree = cache_.Get(path_.string());
    const platform::RegistryValue* value =
        tree->FindValue(platform::CanonicalRegistryKey(L"HKLM\\SOFTWARE\\Pellam"), L"v");
    return value ? std::string(value->text.begin(), value->text.end()) : "(none)";
  }

  TempDir root_;
  boost::filesystem::path path_ = root_.path() / "registry.reg";
  RegistryCache cache_;
};

TEST_F(RegistryCacheTest, ParsesOnceWhileTheFileIsUnchangedWhateverTheThread) {
  WriteRegistry("one", kSomeTime);
  // The threads race for the first read.
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const RegistryTree>> seen(8);
  for (auto& tree : seen) threads.emplace_back([&] { tree = cache_.Get(path_.string()); });
  for (auto& thread : threads) thread.join();

  for (const auto& tree : seen) EXPECT_EQ(tree, seen[0]);
  EXPECT_EQ(cache_.Get(path_.string()), seen[0]);
  EXPECT_EQ(cache_.parse_count(), 1u);
}

TEST_F(RegistryCacheTest, ReadsAgainWhenSizeOrModificationTimeChanged) {
  WriteRegistry("one", kSomeTime);
  const auto held = cache_.Get(path_.string());
  EXPECT_EQ(ReadValue(), "one");

  // Same size and time: taken as the same file, not read.
  WriteRegistry("two", kSomeTime);
  EXPECT_EQ(ReadValue(), "one");
  EXPECT_EQ(cache_.parse_count(), 1u);

  // Same size, a later time.
  WriteRegistry("two", kSomeTime + 1);
  EXPECT_EQ(ReadValue(), "two");
  EXPECT_EQ(cache_.parse_count(), 2u);

  // Same time, another size.
  WriteRegistry("three", kSomeTime + 1);
  EXPECT_EQ(ReadValue(), "three");
  EXPECT_EQ(cache_.parse_count(), 3u);

  // A tree handed out earlier stays whole.
  EXPECT_EQ(held->listed_key_count(), 1u);
}

TEST_F(RegistryCacheTest, AFileWrittenJustNowIsReadOnEveryCall) {
  // Two writes of the same size within one step of the file system's clock
  // leave the same time behind: only the file's age tells them apart.
  WriteRegistry("one");
  EXPECT_EQ(ReadValue(), "one");
  WriteRegistry("two");
  EXPECT_EQ(ReadValue(), "two");
  EXPECT_EQ(ReadValue(), "two");
  EXPECT_EQ(cache_.parse_count(), 3u);
}

TEST_F(RegistryCacheTest, AMissingFileIsEmptyUntilItAppears) {
  EXPECT_EQ(ReadValue(), "(none)");
  EXPECT_EQ(cache_.parse_count(), 0u);

  WriteRegistry("one", kSomeTime);
  EXPECT_EQ(ReadValue(), "one");

  // Another path with the same size and time is still another file.
  const TempDir other;
  testing_support::WriteFile(other.path() / "registry.reg",
                             "Windows Registry Editor Version 5.00\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mallep]\n"
                             "\"V\"=\"one\"\n");
  boost::filesystem::last_write_time(other.path() / "registry.reg", kSomeTime);
  EXPECT_FALSE(cache_.Get((other.path() / "registry.reg").string())
                   ->HasKey(platform::CanonicalRegistryKey(L"HKLM\\SOFTWARE\\Pellam")));
  EXPECT_EQ(cache_.parse_count(), 2u);

  boost::filesystem::remove(other.path() / "registry.reg");
  EXPECT_EQ(cache_.Get((other.path() / "registry.reg").string())->listed_key_count(), 0u);
}

}  // namespace
