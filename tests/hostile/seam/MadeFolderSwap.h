// A seam of the tests only: a hook DLL that the test loads into Setup.exe's UI thread, where
// it wraps the program's imports that make folders (NtCreateFile creating a folder,
// CreateDirectoryA). Right after the first folder the program makes comes into being, and
// before the call that made it returns, the host side (which heeds no Windows sharing) moves
// the folder aside and puts a symbolic link to another folder in its place: the moment
// between a folder made and a folder held. The product is not changed; only its calls are
// observed from inside its process, as the progress hook observes its bar.
#pragma once

#include <windows.h>

#include <string>

namespace hostile {

struct MadeFolderSwap {
  volatile LONG ready;        // set by the hook once the imports are wrapped
  volatile LONG swapped;      // set once the first folder made was swapped (2: the swap failed)
  char linkTarget[MAX_PATH];  // the host path the link in the folder's place leads to
  char folder[MAX_PATH];      // the folder swapped, in Windows form (set by the hook)
};

inline std::string MadeFolderSwapName(DWORD pid) {
  return "Local\\hostile-made-folder-swap-" + std::to_string(pid);
}

inline constexpr char kMadeFolderSwapProc[] = "MadeFolderSwapProc";

}  // namespace hostile
