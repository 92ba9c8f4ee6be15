// How many threads a run may keep busy.
#pragma once

namespace tavolin {

// The processors this process may run on (a container or taskset may allow
// fewer than the machine has), at least 1 and at most `most`.
unsigned ProcessorsAllowed(unsigned most);

}  // namespace tavolin
