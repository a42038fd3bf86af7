// Keeps a Wine prefix's desktop alive for a whole run of tests, benchmarks or the demo.
//
// Without a live desktop, each windowed program makes Wine start its desktop process anew, and
// that process inherits the program's standard handles: a caller reading the program's output
// then waits for the desktop to end, about a second after the program (longer on a loaded
// machine). Started once, apart from every pipe, this program holds the desktop (and the
// prefix's server) for everyone, so no program pays for starting them and none inherits them.
//
//   desktop_keeper.exe READY_FILE
// Writes READY_FILE once the desktop is up, then waits until it is ended: the session's
// supervisor (tests/harness/sessiond) ends it with the rest of the session.
#include <windows.h>

namespace {

bool WriteReady(const char* path) {
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, "ready\n", 6, &written, nullptr);
  CloseHandle(file);
  return ok && written == 6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;

  // Creating any window connects the process to the desktop, which makes Wine start it. The
  // window is never shown, so no test meets it.
  HWND window = CreateWindowExA(0, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window || !WriteReady(argv[1])) return 1;

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(window);
  return 0;
}
