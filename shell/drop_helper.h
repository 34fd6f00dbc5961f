// What the window test and its helper DLL inside plotmere.exe share.
//
// The test hooks the program's window thread (WH_CALLWNDPROC) with the
// helper's CallWndProcHook; the system loads the DLL into plotmere.exe on
// that thread, and the hook runs there whenever the thread takes a sent
// message. The test then asks for something by sending the main window the
// registered message kRequestMessage: wParam is one of the requests below,
// lParam the test's process id. Data for a request lies in a named file
// mapping of the test's (RequestMappingName): its size as a uint32_t, then
// the bytes. The hook answers with ReplyMessage, so the test's SendMessage
// returns the answer. (Under Wine a hook sees the lParam of a message sent
// from another process as the sender had it, unpacked: a WM_COPYDATA block
// cannot reach it.)
//
// Everything runs on the program's own window thread, in its own time: no
// thread is created and no memory is written in the program from outside.
// (Doing that under Wine can deadlock the program: the request reaches it
// as a signal, which may land while its thread is inside malloc.)
#ifndef PLOTMERE_SHELL_DROP_HELPER_H_
#define PLOTMERE_SHELL_DROP_HELPER_H_

#include <stdint.h>
#include <stdio.h>

/// The name of the message the test sends for a request.
constexpr char kRequestMessage[] = "PlotmereWindowTestRequest";

/// The name of the file mapping that holds the data of test `process`.
inline void RequestMappingName(unsigned long process, char (&name)[64]) {
  snprintf(name, sizeof name, "PlotmereWindowTestData-%lu", process);
}

/// The most data a request carries.
constexpr uint32_t kRequestDataMax = 1u << 16;

/// Requests, in wParam.
enum HelperRequest : uint32_t {
  /// The data is a DROPFILES block: the hook builds a drop handle from it in
  /// the program and sends it to the window as WM_DROPFILES, then answers
  /// kDropDelivered.
  kDropRequest = 0x504D4430,  // "PMD0"
  /// No data: the hook reads the class "MainWindow" of the program and
  /// answers kClassAnswered with the ClassFinding bits that hold.
  kInspectClassRequest = 0x504D4331,  // "PMC1"
};

/// The answer to kDropRequest once the window has handled the drop. (A
/// window without the hook answers the request with 0.)
constexpr uint32_t kDropDelivered = 0x44524F50;  // "DROP"

/// What kInspectClassRequest found; each bit set holds.
enum ClassFinding : uint32_t {
  kClassRegistered = 1u << 0,
  kClassNoStyles = 1u << 1,
  kClassNoExtraBytes = 1u << 2,
  kClassNoIcon = 1u << 3,
  kClassNoCursor = 1u << 4,
  kClassWhiteBackground = 1u << 5,
  kClassNoMenu = 1u << 6,
  kClassOfTheProgram = 1u << 7,
  kClassAll = (1u << 8) - 1,
  /// Set in every answer, so that an answer with no finding is not 0.
  kClassAnswered = 1u << 30,
};

#endif  // PLOTMERE_SHELL_DROP_HELPER_H_
