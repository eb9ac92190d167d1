#pragma once

namespace ProcessMemory {

// Hands the heap's free pages back to the system. The C library keeps freed memory for reuse, and
// pages between live blocks stay resident until asked for: after a large part of the screen is let
// go (a long chat cleared) the process would otherwise stay at its peak. No effect where the C
// library has no such call.
void returnFreePages();

} // namespace ProcessMemory
