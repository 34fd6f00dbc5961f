// Terminals on POSIX systems: isatty.
#include <unistd.h>

#include "platform/terminal.h"

namespace plotmere {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace plotmere
