#pragma once

namespace quillmere {

// Online processors, read once per process; 1 when the system will not say.
int activeProcessorCount();

}  // namespace quillmere
