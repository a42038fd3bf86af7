// The driver's name for the owner of a kernel handle, kept for its users outside the driver.
#pragma once

#include "util/ScopedHandle_win.h"

namespace uidriver {

using Handle = uUtils::TKernelHandle;

}  // namespace uidriver
