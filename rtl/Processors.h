// How many processors this process may run on: the ones its affinity allows, at least one.
#pragma once

namespace rtl {

int UsableProcessors();

}  // namespace rtl
