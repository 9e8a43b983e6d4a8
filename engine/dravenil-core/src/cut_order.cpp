#include <algorithm>

#include "dravenil-core/cut.h"

namespace dravenil::core {

void sort_cuts_by_start(std::vector<Cut>& cuts) {
  // Cut lists mostly arrive in order already (the history keeps its active
  // cuts ordered); checking is one pass, where sorting would merge them all.
  if (std::ranges::is_sorted(cuts, {}, &Cut::start)) return;
  std::ranges::stable_sort(cuts, {}, &Cut::start);
}

}  // namespace dravenil::core
