/*
 * Counts the processors in the caller's affinity mask, falling back to one when the mask cannot be
 * read.
 */
#include "listing/processors.h"

#include <sched.h>

#include <algorithm>

namespace tavolin {

unsigned ProcessorsAllowed(unsigned most) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int count = ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  return std::clamp(static_cast<unsigned>(std::max(count, 1)), 1u, std::max(most, 1u));
}

}  // namespace tavolin
