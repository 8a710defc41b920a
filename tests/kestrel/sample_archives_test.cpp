// The sample archives are written as the legacy software writes them.

#include "kestrel/support/sample_archives.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(SampleArchivesTest, TheTableArchivesPatientFileIsInTheAnsiCodePage) {
  testing_support::TempDir temp;
  testing_support::MakeTableArchive(temp.path() / "archive", 3);
  EXPECT_EQ(testing_support::ReadFile(temp.path() / "archive/M.KXM/M0000003/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=M0000003\r\nNOM=M\xfcller\r\nPRENOM=J\xfcrgen\r\n");
}

}  // namespace
