// The words of the manual pages that no table holds: what the programs are for, their keys,
// files and exit statuses.
#pragma once

#include <span>
#include <string>

struct ManualSection {
  const char* title;
  const char* text;  // paragraphs separated by blank lines
};

// vkmag(1): the description after the synopsis, and the sections after the options.
std::span<const ManualSection> ReaderDescription();
std::span<const ManualSection> ReaderSections();

// vkmag-tool(1): the description, and the sections after the commands.
std::span<const ManualSection> ToolDescription();
std::span<const ManualSection> ToolSections();
