#pragma once
// Workarounds for the system libraries the window brings in.

namespace horde {

/// Under AddressSanitizer, keeps the GL driver and the X and D-Bus libraries loaded to the end
/// of the process, so that the leak checker can name them (tests/lsan.supp). Does nothing in
/// other builds. Called once the window's graphics are open.
void pin_system_libraries();

}  // namespace horde
