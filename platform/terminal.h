// Whether the program's standard streams reach a user: the terminal (a
// console on Windows) that a question can be asked on and progress shown.
#ifndef PLOTMERE_PLATFORM_TERMINAL_H_
#define PLOTMERE_PLATFORM_TERMINAL_H_

namespace plotmere {

/// True when standard input is a terminal a user types on: isatty on POSIX;
/// on Windows a console (GetConsoleMode answers), never NUL, a file or a
/// pipe (the C runtime's _isatty says yes for NUL, a character device).
bool StandardInputIsTerminal();

/// The same for standard output.
bool StandardOutputIsTerminal();

/// The same for standard error.
bool StandardErrorIsTerminal();

/// Makes standard input and output carry data as it is, for a data file
/// read from standard input and its picture written to standard output:
/// on Windows both in binary mode (no CR LF made of LF, no end at Ctrl-Z);
/// on POSIX SIGPIPE ignored, so that a write to a pipe whose reader went
/// away fails (EPIPE) and is told like any failed write instead of ending
/// the program. Call it before RemoveTemporaryFilesOnSignals.
void UseStandardStreamsForData();

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_TERMINAL_H_
