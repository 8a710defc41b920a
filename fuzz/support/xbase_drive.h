#pragma once

// The xBase targets' common part. A valid table (data file, memo file,
// production index) is made once per process with the layer itself; each
// input then replaces one of the three files beside valid copies of the
// other two, and the table is driven as the tools drive it: open, every
// row and field read, every tag walked both ways, a seek, a change, a
// close. Errors are expected; only a crash, a sanitizer report or a hang
// is a finding.

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

enum class XbaseFile { kDbf, kFpt, kCdx };

// Writes the valid table's files to `folder` as TABLE.DBF, TABLE.FPT and
// TABLE.CDX (the seed corpus is made from them).
void WriteValidTable(const char* folder);

// One run of the drive with `bytes` as the file of kind `which`.
void DriveTableWith(XbaseFile which, const uint8_t* bytes, size_t size);

}  // namespace fuzz_support
