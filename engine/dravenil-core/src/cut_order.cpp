#include <algorithm>

#include "dravenil-core/cut.h"

namespace dravenil::core {

void sort_cuts_by_start(std::vector<Cut>& cuts) { std::ranges::stable_sort(cuts, {}, &Cut::start); }

}  // namespace dravenil::core
