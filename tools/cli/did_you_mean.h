// The name an author most likely meant, for "did you mean ...?" in messages: the closest of
// the known names by edit distance (case ignored), when it is close enough to be a slip of
// the keyboard rather than another name altogether.
#pragma once

#include <string>
#include <vector>

// "" when no known name is within two edits (one for names of up to four characters).
std::string ClosestName(const std::string& written, const std::vector<std::string>& known);
// " (did you mean 'help.vka'?)" or "".
std::string DidYouMean(const std::string& written, const std::vector<std::string>& known);
