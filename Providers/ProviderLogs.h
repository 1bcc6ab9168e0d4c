#pragma once

#include "Platform/Logger.h"

namespace quillmere {

// The loggers that several samplers share, made once on first use and safe
// from any sampling queue.
const Logger& siliconLog();  // category "apple-silicon": IOReport, GPU and power samplers
const Logger& diskLog();     // category "disk": disk I/O and important-use capacity sources

}  // namespace quillmere
