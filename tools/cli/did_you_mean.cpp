#include "cli/did_you_mean.h"

#include <algorithm>

#include "base/ascii.h"

namespace {
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}
}  // namespace

std::string ClosestName(const std::string& written, const std::vector<std::string>& known) {
  std::string lower = AsciiLower(written), best;
  size_t bestDistance = written.size() <= 4 ? 2 : 3;
  for (const std::string& k : known) {
    size_t d = EditDistance(lower, AsciiLower(k));
    if (d > 0 && d < bestDistance) bestDistance = d, best = k;
  }
  return best;
}

std::string DidYouMean(const std::string& written, const std::vector<std::string>& known) {
  std::string best = ClosestName(written, known);
  return best.empty() ? "" : " (did you mean '" + best + "'?)";
}
