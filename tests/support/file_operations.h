// Kills the test process just before one of its file operations (a rename, a removal, a
// link), as a crash or a power cut may between any two of them. Linked only into the test
// programs that use it: it stands in for the C library's functions of those names.
#pragma once

namespace vm::testing {

// From now on, the process dies (SIGKILL) just before its `n`th file operation; 0 disarms.
void KillBeforeFileOperation(long n);
// The file operations counted since the last call of KillBeforeFileOperation.
long FileOperationsSeen();

}  // namespace vm::testing
