#include "kestrel/argument_splitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page.h"

namespace {

using Arguments = std::vector<std::wstring>;

Arguments Split(const Arguments& input) {
  std::vector<const wchar_t*> argv;
  for (const std::wstring& argument : input) argv.push_back(argument.c_str());
  kes::ArgumentSplitter splitter(static_cast<int>(argv.size()), argv.data());
  Arguments output(splitter.argv(), splitter.argv() + splitter.argc());
  EXPECT_EQ(output, splitter.arguments());
  return output;
}

TEST(ArgumentSplitterTest, CutsArgumentsAtTheirFirstQuoteAndThenAtBlanks) {
  const struct {
    Arguments input;
    Arguments expected;
  } cases[] = {
      // What the platform makes of: kestrel "D:\repo\" -d
      {{L"kestrel", L"D:\\repo\" -d"}, {L"kestrel", L"D:\\repo", L"-d"}},
      {{L"kestrel", L"-c", L"D:\\my repo\" -d -f"}, {L"kestrel", L"-c", L"D:\\my repo", L"-d", L"-f"}},
      // The empty text before the quote is dropped.
      {{L"kestrel", L"\"x y"}, {L"kestrel", L"x", L"y"}},
      // Blanks in a row and at the end give no empty arguments.
      {{L"kestrel", L"a\"  b   c "}, {L"kestrel", L"a", L"b", L"c"}},
      // Only the first quote cuts; later ones stay; tabs are no blanks.
      {{L"kestrel", L"a\"b\"c\td"}, {L"kestrel", L"a", L"b\"c\td"}},
      {{L"kestrel", L"\""}, {L"kestrel"}},
      // Without a quote every argument passes unchanged, blanks included.
      {{L"kestrel", L"D:\\my repo", L"-d", L""}, {L"kestrel", L"D:\\my repo", L"-d", L""}},
      {{L"kestrel"}, {L"kestrel"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.input), c.expected) << base::WideToUtf8(c.input.back());
  }
}

TEST(ArgumentSplitterTest, KeepsShortArgumentsValidWhenManyAreMade) {
  // Many short pieces make the list grow while it is filled; every pointer
  // handed on must still name its own text.
  std::wstring many = L"\"";
  Arguments expected = {L"kestrel"};
  for (int i = 0; i < 100; ++i) {
    many += std::to_wstring(i) + L" ";
    expected.push_back(std::to_wstring(i));
  }
  EXPECT_EQ(Split({L"kestrel", many}), expected);
}

}  // namespace
