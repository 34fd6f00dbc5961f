// A helper DLL for the window test, loaded into the running plotmere.exe by
// a message hook of the test's (see drop_helper.h). It does there what only
// the program itself can: a drop handle is memory of the process that
// receives it, so a drop from outside must be built inside; and the window
// class's brush, icon and cursor can only be read from inside the process
// that registered it.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "shell/drop_helper.h"

#include <string.h>
#include <windows.h>

namespace {

// Builds a drop handle from the DROPFILES block that test `process` left in
// its mapping and sends it to `window` as WM_DROPFILES; the window releases
// the handle. Returns 0 when there is no such block.
LRESULT DeliverDrop(HWND window, DWORD process) {
  char name[64];
  RequestMappingName(process, name);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (mapping == nullptr) return 0;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (view == nullptr) return 0;
  uint32_t size;
  memcpy(&size, view, sizeof size);
  HGLOBAL drop = size <= kRequestDataMax ? GlobalAlloc(GHND, size) : nullptr;
  if (drop != nullptr) {
    memcpy(GlobalLock(drop), static_cast<const char*>(view) + sizeof size,
           size);
    GlobalUnlock(drop);
  }
  UnmapViewOfFile(view);
  if (drop == nullptr) return 0;
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  return kDropDelivered;
}

// Reads the class "MainWindow" of this process.
LRESULT InspectMainWindowClass() {
  WNDCLASSA windowClass;
  if (!GetClassInfoA(GetModuleHandleA(nullptr), "MainWindow", &windowClass)) {
    return kClassAnswered;
  }
  DWORD found = kClassAnswered | kClassRegistered;
  if (windowClass.style == 0) found |= kClassNoStyles;
  if (windowClass.cbClsExtra == 0 && windowClass.cbWndExtra == 0) {
    found |= kClassNoExtraBytes;
  }
  if (windowClass.hIcon == nullptr) found |= kClassNoIcon;
  if (windowClass.hCursor == nullptr) found |= kClassNoCursor;
  if (windowClass.hbrBackground == GetStockObject(WHITE_BRUSH)) {
    found |= kClassWhiteBackground;
  }
  if (windowClass.lpszMenuName == nullptr) found |= kClassNoMenu;
  if (windowClass.hInstance == GetModuleHandleA(nullptr)) {
    found |= kClassOfTheProgram;
  }
  return static_cast<LRESULT>(found);
}

}  // namespace

extern "C" {

// Called on the program's window thread before each sent message reaches
// its window. Acts on the test's requests only; the window then gets the
// request too, and its own answer is dropped, the test having had this one.
__declspec(dllexport) LRESULT CALLBACK
    CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT request = RegisterWindowMessageA(kRequestMessage);
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && request != 0 && sent->message == request) {
    switch (sent->wParam) {
      case kDropRequest:
        ReplyMessage(DeliverDrop(sent->hwnd, static_cast<DWORD>(sent->lParam)));
        break;
      case kInspectClassRequest:
        ReplyMessage(InspectMainWindowClass());
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // extern "C"
