// Whether the program's standard streams reach a user: the terminal (a
// console on Windows) that a question can be asked on and progress shown.
#ifndef PLOTMERE_PLATFORM_TERMINAL_H_
#define PLOTMERE_PLATFORM_TERMINAL_H_

namespace plotmere {

/// True when standard input is a terminal a user types on: isatty on POSIX;
/// on Windows a console (GetConsoleMode answers), never NUL, a file or a
/// pipe (the C runtime's _isatty says yes for NUL, a character device).
bool StandardInputIsTerminal();

/// The same for standard error.
bool StandardErrorIsTerminal();

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_TERMINAL_H_
