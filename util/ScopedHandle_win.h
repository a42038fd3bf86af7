// The kernel-handle owners of the run-time layer under the names util's users know.
#pragma once

#include "rtl/WinHandle.h"

namespace uUtils {

using TKernelHandle = rtl::TWinHandle;
using TFindHandle = rtl::TFindHandle;

}  // namespace uUtils
