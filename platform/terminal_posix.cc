// Terminals on POSIX systems: isatty.
#include <signal.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace plotmere {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void UseStandardStreamsForData() {
  // Binary and text mode are the same here.
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace plotmere
