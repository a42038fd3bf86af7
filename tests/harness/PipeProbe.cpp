// A windowed program that prints a line and ends: the kind of run that makes Wine start the
// prefix's desktop when none is alive, which then outlives the program.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = CreateWindowExA(0, "STATIC", "pipe probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  DestroyWindow(window);
  std::puts("probe: done");
  return 0;
}
