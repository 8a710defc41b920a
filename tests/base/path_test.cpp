#include "base/path.h"

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "platform/file_system.h"

namespace {

struct PathCase {
  std::wstring a;
  std::wstring b;
  std::wstring expected;
};

std::string Show(const std::wstring& text) { return "\"" + base::WideToUtf8(text) + "\""; }

// The separator the system writes, and the other one, which it only reads.
const std::wstring kSep(1, platform::kPathSeparator);
const std::wstring kOther = kSep == L"/" ? L"\\" : L"/";

TEST(PathTest, TheSystemSeparatorIsTheOneTheSystemWrites) {
  const std::wstring exe = base::Utf8ToWide(platform::ExecutablePath());
  EXPECT_NE(std::wstring::npos, exe.find(kSep)) << Show(exe);
  EXPECT_EQ(std::wstring::npos, exe.find(kOther)) << Show(exe);
}

// Linux keeps a '\\', an ordinary character in its names.
TEST(PathTest, WithSystemSeparators) {
  EXPECT_EQ(kSep == L"/" ? L"C:\\a/b\\" : L"C:\\a\\b\\", base::WithSystemSeparators(L"C:\\a/b\\"));
  EXPECT_EQ(L"", base::WithSystemSeparators(L""));
}

TEST(PathTest, JoinPath) {
  const PathCase cases[] = {
      {L"C:\\a", L"b", L"C:\\a" + kSep + L"b"},
      {L"C:\\a\\", L"b", L"C:\\a\\b"},
      {L"C:\\a/", L"b", L"C:\\a/b"},
      {L"C:\\a", L"\\b", L"C:\\a\\b"},
      {L"C:", L"b", L"C:b"},
      {L"", L"b", L"b"},
      {L"C:\\a", L"", L"C:\\a"},
      {L"", L"", L""},
      {L"/srv/archive", L"p1", L"/srv/archive" + kSep + L"p1"},
      {L"/srv/archive", L"/p1", L"/srv/archive/p1"},
      {L"/srv", L"a/b.txt", L"/srv" + kSep + L"a/b.txt"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(c.expected, base::JoinPath(c.a, c.b)) << Show(c.a) << " + " << Show(c.b);
  }
  EXPECT_EQ("/srv/\xC3\xA9" + base::WideToUtf8(kSep) + "\xC3\xBC.txt",
            base::JoinPath(std::string("/srv/\xC3\xA9"), std::string("\xC3\xBC.txt")));
}

TEST(PathTest, GetParentPath) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\a", L"C:\\"},
      {L"C:\\", L"C:"},
      {L"C:", L""},
      {L"a", L""},
      {L"", L""},
      {L"C:a", L"C:"},
      {L"C:\\a\\b", L"C:\\a"},
      {L"C:\\a\\", L"C:\\a"},
      {L"C:\\a\\\\b", L"C:\\a"},
      {L"D:/repo\\p1", L"D:/repo"},
      {L"/srv/a", L"/srv"},
      {L"/srv", L"/"},
      {L"/", L""},
      {L"a/b", L"a"},
      {L"\\\\server\\share\\x", L"\\\\server\\share"},
      {L"\\\\server\\share", L"\\\\server\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, base::GetParentPath(c.first)) << Show(c.first);
  EXPECT_EQ("/srv/\xC3\xA9", base::GetParentPath(std::string("/srv/\xC3\xA9/x.txt")));
}

TEST(PathTest, GetRootLength) {
  const std::pair<std::wstring, size_t> cases[] = {
      {L"C:\\a", 3},          {L"C:", 2},     {L"C:a", 2}, {L"/srv/a", 1}, {L"/", 1},
      {L"\\\\srv\\share", 6}, {L"//srv", 5}, {L"a/b", 0}, {L"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, base::GetRootLength(c.first)) << Show(c.first);
  }
}

TEST(PathTest, GetExtension) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"a.jrn", L".jrn"},
      {L"C:\\x\\a.b.JRN", L".JRN"},
      {L"/srv/x.d/a", L""},
      {L"C:\\x.d\\a", L""},
      {L"D:\\repo\\.trq_data", L".trq_data"},
      {L"a.", L"."},
      {L"C:\\x\\", L""},
      {L"..", L""},
      {L"", L""},
      {L"C:a.txt", L".txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, base::GetExtension(c.first)) << Show(c.first);
}

TEST(PathTest, IsUnderDir) {
  const struct {
    std::wstring path;
    std::wstring folder;
    bool expected;
  } cases[] = {
      {L"D:\\repo\\p1", L"D:\\repo", true},
      {L"D:\\repo\\p1", L"D:/repo", true},
      {L"D:\\repo\\p1\\photo.jpg", L"D:\\repo", true},
      {L"D:\\repo\\p1", L"D:\\repo\\", false},  // a trailing separator never matches
      {L"D:\\repo\\p1", L"D:/repo/", false},
      {L"D:\\repo", L"D:\\repo", false},
      {L"D:\\repo", L"D:\\repo\\", false},
      {L"D:\\Repo\\p1", L"D:\\repo", false},
      {L"D:\\repository\\p1", L"D:\\repo", false},
      {L"E:\\repo\\p1", L"D:\\repo", false},
      {L"D:\\repo\\p1", L"", false},
      {L"C:\\a", L"C:\\", true},
      {L"/srv/repo/p1", L"/srv/repo", true},
      {L"/srv/repo/p1", L"/srv/repo/", false},
      {L"/srv/repo", L"/", true},
      {L"\\\\nas\\share\\p1", L"//nas/share", true},
      {L"repo/p1", L"repo", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, base::IsUnderDir(c.path, c.folder)) << Show(c.path) << " under " << Show(c.folder);
  }
}

TEST(PathTest, RebasePath) {
  const std::wstring kNew = L"%ImageRepo%";
  const PathCase cases[] = {
      {L"D:\\repo\\p1\\photo.jpg", L"D:\\repo", L"%ImageRepo%\\p1\\photo.jpg"},
      {L"D:\\repo\\p1\\photo.jpg", L"D:\\repo\\", L"%ImageRepo%\\p1\\photo.jpg"},
      {L"D:/repo/p1", L"D:\\repo", L"%ImageRepo%/p1"},
      {L"D:\\repo/p1", L"D:/repo/", L"%ImageRepo%/p1"},
      {L"C:\\p1", L"C:\\", L"%ImageRepo%\\p1"},
      // Only the leading root is replaced, never the same text further on.
      {L"/srv/a/x/srv/a/y", L"/srv/a", L"%ImageRepo%/x/srv/a/y"},
      {L"/srv/a/p1", L"/srv/a/", L"%ImageRepo%/p1"},
      // Outside the root: unchanged.
      {L"E:\\other\\p1", L"D:\\repo", L"E:\\other\\p1"},
      {L"D:\\Repo\\p1", L"D:\\repo", L"D:\\Repo\\p1"},
      {L"D:\\repo", L"D:\\repo", L"D:\\repo"},
      {L"D:\\repository\\p1", L"D:\\repo", L"D:\\repository\\p1"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(c.expected, base::RebasePath(c.a, c.b, kNew)) << Show(c.a) << " from " << Show(c.b);
  }
}

TEST(PathTest, ReplaceInPath) {
  const struct {
    std::wstring path;
    std::wstring replacement;
    std::wstring token;
    std::wstring expected;
  } cases[] = {
      {L"%ImageRepo%\\p1", L"D:\\repo\\", L"%ImageRepo%", L"D:\\repo\\p1"},
      {L"%ImageRepo%\\p1", L"D:\\repo", L"%ImageRepo%", L"D:\\repo\\p1"},
      {L"%ImageRepo%/p1", L"/srv/repo/", L"%ImageRepo%", L"/srv/repo/p1"},
      {L"%AR%\\a\\%AR%", L"X", L"%AR%", L"X\\a\\X"},
      {L"%ImageRepo%\\p1", L"D:\\repo", L"", L"%ImageRepo%\\p1"},
      {L"D:\\other\\p1", L"D:\\repo", L"%ImageRepo%", L"D:\\other\\p1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, base::ReplaceInPath(c.path, c.replacement, c.token)) << Show(c.path);
  }
}

}  // namespace
