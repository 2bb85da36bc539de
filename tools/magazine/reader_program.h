// The reader that came with this toolkit, for the commands that run it (tour, preview).
#pragma once

#include <string>

// VKMAG_READER when set, else `vkmag` beside this program, else `vkmag` on the PATH.
std::string ReaderPath();
