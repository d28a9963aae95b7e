#pragma once
// Signal settings for a process that writes files.

namespace imaging {

// Ignores SIGXFSZ: past a file-size limit (ulimit -f) a write then fails with
// EFBIG, which AtomicFile reports and cleans up after, instead of the signal
// ending the process and leaving the temporary file behind. Every program of
// ours that writes files calls it first thing in main().
void setFileWriteSignals();

}  // namespace imaging
