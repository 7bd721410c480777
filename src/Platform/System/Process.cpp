/*
 * Reduces a waitpid status to one code: a SIGTERM (15) kill gives 128 + 15 = 143.
 */
#include "Platform/System/Process.h"

#include <sys/wait.h>

namespace QZ::Platform {

int ExitCodeOfStatus(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

} // namespace QZ::Platform
