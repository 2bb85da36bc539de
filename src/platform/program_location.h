// Where the running program's file is, so an installed reader finds the data installed
// beside it whatever prefix it was installed or unpacked into.
#pragma once

#include <string>

// The folder holding the running program, or "" when the system cannot say.
std::string ProgramFolder();
