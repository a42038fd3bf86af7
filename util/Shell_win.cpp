// The shell's folder picker and its execute service. The shell and OLE are not imported: they
// are loaded from the system folder when the picker or the execute service first needs them,
// since loading them (and the libraries they bring) at the program's start costs the window's
// start more than any of its controls. Once loaded they stay for the life of the process, as
// imported libraries do.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>
// Needs windows.h before it.
#include <ole2.h>

#include <memory>

#include "rtl/ProcAddress_win.h"
#include "util/uUtils.h"

namespace uUtils {

namespace {

constexpr UINT kPickerFlags =
    0x46;  // new dialog style 0x40, status text 0x04, not below domain 0x02
constexpr int kPickerBufferSize = 261;
constexpr WORD kILFreeOrdinal = 155;

HMODULE LoadFromSystemFolder(const char* name) {
  return LoadLibraryA((GetSystemDir() + name).c_str());
}

HMODULE Shell() {
  static const HMODULE shell32 = LoadFromSystemFolder("shell32.dll");
  return shell32;
}

HMODULE Ole() {
  static const HMODULE ole32 = LoadFromSystemFolder("ole32.dll");
  return ole32;
}

// OLE on the thread that first needs it (the window's) until the process ends: a
// single-threaded apartment with drag and drop, which the picker needs in its new style, and
// COM, which the shell's execute service may need for the extensions it calls. Undone only
// when it was done here (a thread already in another apartment mode keeps that mode), and
// only on its own thread.
class TOleSession {
 public:
  TOleSession() {
    using OleInitializeFn = HRESULT(WINAPI*)(LPVOID);
    if (const auto initialize = rtl::ProcAddress<OleInitializeFn>(Ole(), "OleInitialize"))
      initialized_ = SUCCEEDED(initialize(nullptr));
  }
  ~TOleSession() {
    using OleUninitializeFn = void(WINAPI*)();
    if (!initialized_ || GetCurrentThreadId() != thread_) return;
    if (const auto uninitialize = rtl::ProcAddress<OleUninitializeFn>(Ole(), "OleUninitialize"))
      uninitialize();
  }
  TOleSession(const TOleSession&) = delete;
  TOleSession& operator=(const TOleSession&) = delete;

 private:
  DWORD thread_ = GetCurrentThreadId();
  bool initialized_ = false;
};

void RequireOle() { static const TOleSession session; }

// Releases an item list returned by the picker through shell32's export 155 (ILFree);
// should that export be missing, through the COM allocator that item lists come from.
struct ItemListRelease {
  void operator()(LPITEMIDLIST items) const {
    using ILFreeFn = void(WINAPI*)(LPITEMIDLIST);
    using CoTaskMemFreeFn = void(WINAPI*)(LPVOID);
    if (const auto ilFree = rtl::ProcAddress<ILFreeFn>(Shell(), MAKEINTRESOURCEA(kILFreeOrdinal))) {
      ilFree(items);
    } else if (const auto memFree = rtl::ProcAddress<CoTaskMemFreeFn>(Ole(), "CoTaskMemFree")) {
      memFree(items);
    }
  }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListRelease>;

}  // namespace

std::string BrowseForFolder(const std::string& title) {
  using BrowseFn = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOA);
  using PathFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);
  const auto browse = rtl::ProcAddress<BrowseFn>(Shell(), "SHBrowseForFolderA");
  const auto pathOf = rtl::ProcAddress<PathFn>(Shell(), "SHGetPathFromIDListA");
  if (!browse || !pathOf) return std::string();  // no shell: nothing picked
  RequireOle();

  // One buffer serves as the picker's display-name buffer and as the path's destination.
  char path[kPickerBufferSize] = {};

  BROWSEINFOA info{};
  info.hwndOwner = GetActiveWindow();
  info.pidlRoot = nullptr;  // the whole shell namespace
  info.pszDisplayName = path;
  info.lpszTitle = title.c_str();
  info.ulFlags = kPickerFlags;
  info.lpfn = nullptr;

  ItemList picked(browse(&info));
  if (!picked) return std::string();                      // cancelled
  if (!pathOf(picked.get(), path)) return std::string();  // no file-system path
  path[kPickerBufferSize - 1] = '\0';
  return std::string(path);
}

int ShellOpen(const std::string& file, const std::string& params, const std::string& verb) {
  using ExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  const auto execute = rtl::ProcAddress<ExecuteFn>(Shell(), "ShellExecuteA");
  if (!execute) return SE_ERR_DLLNOTFOUND;
  RequireOle();
  HINSTANCE result = execute(nullptr, verb.c_str(), file.c_str(), params.c_str(), "", SW_SHOW);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace uUtils
