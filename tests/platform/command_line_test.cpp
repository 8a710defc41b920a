#include "platform/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::SplitCommandLine;
using Arguments = std::vector<std::wstring>;

TEST(CommandLineTest, SplitsArgumentsByTheRuntimeRules) {
  const struct {
    const wchar_t* line;
    Arguments arguments;
  } cases[] = {
      {LR"(p a b)", {L"p", L"a", L"b"}},
      {L"p\ta \t b", {L"p", L"a", L"b"}},  // tabs separate like blanks
      {LR"(p  "a b"  c)", {L"p", L"a b", L"c"}},
      {LR"(p x"a b"y)", {L"p", L"xa by"}},  // quotes group inside a word
      // Backslashes not before a quote are literal, also at the end.
      {LR"(p a\\b C:\dir\ c\\)", {L"p", LR"(a\\b)", LR"(C:\dir\)", LR"(c\\)"}},
      // 2n+1 backslashes before a quote: n backslashes and a literal quote.
      {LR"(p a\"b)", {L"p", LR"(a"b)"}},
      {LR"(p a\\\"b)", {L"p", LR"(a\"b)"}},
      // 2n backslashes before a quote: n backslashes, the quote toggles.
      {LR"(p a\\"b c")", {L"p", LR"(a\b c)"}},
      {LR"(p a\\\\"b c")", {L"p", LR"(a\\b c)"}},
      // The classic trap: the escaped quote keeps the quoted region open.
      {LR"(p "C:\dir\" -d)", {L"p", LR"(C:\dir" -d)"}},
      {LR"(p "C:\dir\\" -d)", {L"p", LR"(C:\dir\)", L"-d"}},
      // Empty arguments.
      {LR"(p "")", {L"p", L""}},
      {LR"(p "" "" x)", {L"p", L"", L"", L"x"}},
      // "" inside a quoted region is a literal quote and quoting goes on.
      {LR"(p "a""b c")", {L"p", LR"(a"b c)"}},
      {LR"(p """")", {L"p", LR"(")"}},
      // Outside quotes "" opens and closes an empty region.
      {LR"(p a""b)", {L"p", L"ab"}},
      // A quote left open runs to the end.
      {LR"(p "a b )", {L"p", L"a b "}},
      // Other white space is part of an argument.
      {L"p a\nb", {L"p", L"a\nb"}},
      {L"p \u00e9\u4e2d", {L"p", L"\u00e9\u4e2d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLineTest, ReadsTheProgramWithoutEscapes) {
  const struct {
    const wchar_t* line;
    Arguments arguments;
  } cases[] = {
      {LR"("/opt/my tools/prog.exe" -x)", {L"/opt/my tools/prog.exe", L"-x"}},
      // A trailing backslash in the quoted program escapes nothing.
      {LR"("C:\dir\" x)", {LR"(C:\dir\)", L"x"}},
      {LR"(C:\a\"b c" d)", {LR"(C:\a\b c)", L"d"}},
      {LR"(/bin/true)", {L"/bin/true"}},
      {L"  \t/bin/true  ", {L"/bin/true"}},
      {LR"("")", {L""}},
      {L"", {}},
      {L" \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

}  // namespace
