// The toolkit's one way of reporting a failure: a line "vkmag-tool: WHAT" on standard
// error and the exit status to return. Nothing in the toolkit ends the process from inside
// the reader's code: a toolkit CResource answers a failed entry through UseToolkitFailures.
#pragma once

#include <cstdio>
#include <string>

class CResource;
struct ToolCommand;

// Writes "vkmag-tool: WHAT"; returns 1, the status of a failed command.
int ToolFail(const std::string& what);
// Writes "vkmag-tool: PROBLEM" (when given) and the command's usage on standard error;
// returns 2, the status of bad usage.
int ToolUsageError(const char* command, const std::string& problem = "");
// The command's usage, "usage: " before the first form.
void PrintToolUsage(const ToolCommand& command, std::FILE* out);

// A failed entry (missing, damaged, over the reader's limits) ends the toolkit's run with
// "vkmag-tool: entry "NAME" REASON" and status 1, never through the reader's own exit.
// Commands check entries first, so this is what is left when memory runs out.
void UseToolkitFailures(CResource& resources);
