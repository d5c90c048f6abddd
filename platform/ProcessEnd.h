// Ending the process at once, for the one case an orderly end cannot handle: threads that could
// not be stopped still use objects that an orderly end would destroy under them.
#pragma once

// Flushes standard output and standard error, then ends the process with exitCode without
// running destructors or exit handlers; threads still running end with the process.
[[noreturn]] void EndProcessNow(int exitCode);
