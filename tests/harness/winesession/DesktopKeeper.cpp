// Keeps a Wine prefix's desktop alive for a whole run of tests, benchmarks or the demo.
//
// Without a live desktop, each windowed program makes Wine start its desktop process anew, and
// that process inherits the program's standard handles: a caller reading the program's output
// then waits for the desktop to end, about a second after the program (longer on a loaded
// machine). Started once, apart from every pipe, this program holds the desktop (and the
// prefix's server) for everyone, so no program pays for starting them and none inherits them.
//
//   desktop_keeper.exe READY_FILE LEASE_FILE IDLE_SECONDS
// Writes READY_FILE once the desktop is up, then ends when LEASE_FILE has not been touched for
// IDLE_SECONDS (each run of a program touches it), so a session left behind ends by itself.
#include <windows.h>

#include <cstdlib>

namespace {

constexpr DWORD kPollMs = 1000;

ULONGLONG ToTicks(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Seconds since the lease was last touched; 0 while it cannot be read (it is being replaced).
ULONGLONG LeaseAgeSeconds(const char* lease) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(lease, GetFileExInfoStandard, &data)) return 0;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG written = ToTicks(data.ftLastWriteTime), current = ToTicks(now);
  return current > written ? (current - written) / 10000000ULL : 0;
}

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
  if (argc != 4) return 2;
  const char* ready = argv[1];
  const char* lease = argv[2];
  const ULONGLONG idleSeconds = std::strtoull(argv[3], nullptr, 10);

  // Creating any window connects the process to the desktop, which makes Wine start it. The
  // window is never shown, so no test meets it.
  HWND window = CreateWindowExA(0, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window || !WriteReady(ready)) return 1;

  for (;;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      DispatchMessageA(&msg);
    }
    if (LeaseAgeSeconds(lease) > idleSeconds) break;
  }
  DestroyWindow(window);
  return 0;
}
