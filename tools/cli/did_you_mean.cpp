/*
 * Picks the known name nearest to a written one by edit distance and wraps it as the tail of an
 * error message.
 */
#include "cli/did_you_mean.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/edit_distance.h"

std::string ClosestName(const std::string& written, const std::vector<std::string>& known) {
  std::string lower = AsciiLower(written), best;
  size_t bestDistance = written.size() <= 4 ? 2 : 3;
  for (const std::string& k : known) {
    size_t d = EditDistance(lower, AsciiLower(k));
    // Zero is a name differing only in case.
    if (d > 0 && d < bestDistance) bestDistance = d, best = k;
  }
  return best;
}

std::string DidYouMean(const std::string& written, const std::vector<std::string>& known) {
  std::string best = ClosestName(written, known);
  return best.empty() ? "" : " (did you mean '" + best + "'?)";
}
