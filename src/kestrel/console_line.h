#pragma once

// The console's last line may be left without a line end: the walk's
// progress line rewrites itself in place, and stays so after the last
// folder. What is printed next on a line of its own ends it first, so that
// no blank line stands between them.

namespace kes {

// The console's last line, just printed, has no line end.
void LeaveConsoleLineOpen();
// A line end when the console's last line has none.
void EndOpenConsoleLine();
// A line end whatever the last line holds; the next text starts a line.
void EndConsoleLine();

}  // namespace kes
