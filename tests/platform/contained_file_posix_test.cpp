// Contained reads against what only Linux lets a test make: links in and
// out of the archive, fifos, devices, and rights that refuse a read.

#include "platform/contained_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/contained_file_test.h"

namespace {

namespace fs = boost::filesystem;
using contained_file_test::kBound;
using platform::ContainedRead;
using testing_support::WriteFile;

// The archive's links may point into "outside".
class ContainedFilePosixTest : public contained_file_test::ContainedFileTest {
 protected:
  void Link(const fs::path& target, const std::string& relative) {
    fs::create_symlink(target, temp_.path() / "root" / relative);
  }
};

// A link that stays inside the archive is followed.
TEST_F(ContainedFilePosixTest, FollowsALinkThatStaysInside) {
  Link("kept.txt", "P1/near.txt");
  Link(temp_.path() / "root/P1/kept.txt", "P1/absolute.txt");
  for (const char* name : {"P1/near.txt", "P1/absolute.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Read(name), ContainedRead::kRead);
    EXPECT_EQ(content_, "kept");
  }
}

// What may lie in a file's place on a hostile server, and what becomes of it:
// nothing blocks, nothing is read past the bound or outside the archive.
TEST_F(ContainedFilePosixTest, RefusesWhatIsNoRegularFileInsideWithinTheBound) {
  ASSERT_EQ(mkfifo(temp_.Utf8("root/P1/fifo").c_str(), 0600), 0);
  Link("fifo", "P1/to_fifo");
  Link("/dev/zero", "P1/to_zero");
  Link("/dev/null", "P1/to_null");
  Link(temp_.path() / "outside/secret.txt", "P1/to_secret");
  Link("../../outside/secret.txt", "P1/relative_secret");
  Link(temp_.path() / "outside", "P2");  // a patient folder that is a link out
  WriteFile(temp_.path() / "root/P1/huge.txt", std::string(kBound + 1, 'x'));
  fs::create_directory(temp_.path() / "root/P1/folder");
  Link("loop", "P1/loop");
  const struct {
    const char* name;
    ContainedRead result;
  } cases[] = {
      {"P1/fifo", ContainedRead::kNotRegular},       {"P1/to_fifo", ContainedRead::kNotRegular},
      {"P1/folder", ContainedRead::kNotRegular},     {"P1/to_zero", ContainedRead::kOutside},
      {"P1/to_null", ContainedRead::kOutside},       {"P1/to_secret", ContainedRead::kOutside},
      {"P1/relative_secret", ContainedRead::kOutside}, {"P2/secret.txt", ContainedRead::kOutside},
      {"P1/huge.txt", ContainedRead::kTooLarge},     {"P1/missing", ContainedRead::kUnreadable},
      {"P1/loop", ContainedRead::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.name), c.result);
    EXPECT_EQ(content_, "");
    EXPECT_FALSE(error_.empty());
  }
  EXPECT_NE(error_.find("symbolic links"), std::string::npos) << error_;
}

TEST_F(ContainedFilePosixTest, AFileTheSystemWillNotHandOutIsUnreadable) {
  if (geteuid() == 0) {
    // Permissions do not stop the superuser; a read error does.
    EXPECT_EQ(platform::ReadContainedFile("/proc/self", "/proc/self/mem", kBound, &content_,
                                          &error_),
              ContainedRead::kUnreadable);
  } else {
    fs::permissions(temp_.path() / "root/P1/kept.txt", fs::no_perms);
    EXPECT_EQ(Read("P1/kept.txt"), ContainedRead::kUnreadable);
    fs::permissions(temp_.path() / "root/P1/kept.txt", fs::owner_all);
  }
  EXPECT_FALSE(error_.empty());
  EXPECT_EQ(content_, "");
}

// Links resolved: where they lead decides, wherever on the way they lie.
TEST_F(ContainedFilePosixTest, TellsWhereALinkLeads) {
  Link("kept.txt", "P1/near.txt");
  Link(temp_.path() / "root/P1", "inner");
  Link(temp_.path() / "outside", "P2");
  Link(temp_.path() / "outside/secret.txt", "P1/to_secret");
  Link(temp_.path() / "gone", "P1/dangling");
  const std::string outside = fs::canonical(temp_.path() / "outside").string();
  const struct {
    const char* name;
    std::string target;  // empty when inside
  } cases[] = {
      {"P1/near.txt", ""},          {"inner", ""},
      {"inner/kept.txt", ""},       {"P1/dangling", ""},
      {"P2", outside},              {"P2/secret.txt", outside + "/secret.txt"},
      {"P1/to_secret", outside + "/secret.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target;
    const platform::PathPlace place =
        platform::LocatePath(temp_.Utf8("root"), temp_.Utf8(std::string("root/") + c.name), &target);
    if (c.target.empty()) {
      EXPECT_NE(place, platform::PathPlace::kOutside);
    } else {
      EXPECT_EQ(place, platform::PathPlace::kOutside);
    }
    EXPECT_EQ(target, c.target);
  }
  // A dangling link leads nowhere.
  EXPECT_EQ(platform::LocatePath(temp_.Utf8("root"), temp_.Utf8("root/P1/dangling"), nullptr),
            platform::PathPlace::kUnresolved);
}

// A root given through a link still contains its own files.
TEST_F(ContainedFilePosixTest, RootReachedThroughALink) {
  fs::create_symlink(temp_.path() / "root", temp_.path() / "alias");
  EXPECT_EQ(platform::ReadContainedFile(temp_.Utf8("alias"), temp_.Utf8("alias/P1/kept.txt"),
                                        kBound, &content_, &error_),
            ContainedRead::kRead);
  EXPECT_EQ(content_, "kept");
}

// Links are resolved, in the folder's place, on its way and in the root's.
TEST_F(ContainedFilePosixTest, AFolderReachedThroughALinkLiesWhereTheLinkLeads) {
  Link(temp_.path() / "outside", "out");
  Link("P1", "near");
  fs::create_symlink(temp_.path() / "root", temp_.path() / "alias");
  const struct {
    const char* root;
    const char* folder;
    bool inside;
  } cases[] = {
      {"root", "root/out", false}, {"root", "root/near", true},   {"root", "alias/P1", true},
      {"alias", "root/P1", true},  {"alias", "alias/out", false}, {"root", "root/out/../root/P1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.folder);
    EXPECT_EQ(platform::LocatePath(temp_.Utf8(c.root), temp_.Utf8(c.folder), nullptr) ==
                  platform::PathPlace::kInside,
              c.inside);
  }
}

}  // namespace
