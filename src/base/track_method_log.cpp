// The trace is inline so that its lines carry the header's own location;
// compiling the header alone here keeps it self-contained.
#include "base/track_method_log.h"
