#pragma once

// The log part of the floor: as many bytes and lines as a run's debug log,
// written the way the tool's flushed-per-line logger writes them.

#include <string>

namespace kestrel_bench {

struct LogVolume {
  long long bytes = 0;
  long long lines = 0;  // line ends ('\n')
};

// Removes every file in `folder` (the tool's log folder), so that what is
// there after a run is that run's log, rotated files included.
void ClearFolder(const std::string& folder);

// The bytes and lines of every file in `folder`.
LogVolume MeasureFolder(const std::string& folder);

// Appends `volume.lines` lines of `volume.bytes` bytes in all to `file`
// (created afresh), one write() per line; the seconds it took. Throws
// std::runtime_error when the file cannot be written.
double WriteLogFloor(const std::string& file, const LogVolume& volume);

}  // namespace kestrel_bench
