// A function that a library exports, looked up at run time: for calls that not every system
// (or only Wine) has, and for a library loaded by path.
#pragma once

#include <windows.h>

namespace rtl {

// The export name (or MAKEINTRESOURCEA(ordinal)) of module as a pointer of type Fn; nullptr
// when the module is null or lacks the export.
template <typename Fn>
Fn ProcAddress(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through void*: a FARPROC is no pointer to the function's real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The same for a library the process has loaded already ("kernel32.dll", "shell32.dll").
template <typename Fn>
Fn ProcAddress(const char* loadedModule, const char* name) {
  return ProcAddress<Fn>(GetModuleHandleA(loadedModule), name);
}

}  // namespace rtl
