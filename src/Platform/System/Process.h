#pragma once
// What a child process's end means: the code of its wait status. Any thread.

namespace QZ::Platform {

// The code of a wait status from waitpid: the exit code, 128 + the signal that ended it, or -1.
int ExitCodeOfStatus(int status);

} // namespace QZ::Platform
