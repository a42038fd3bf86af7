// The shell's folder picker and its execute service.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>

#include "rtl/ProcAddress_win.h"
#include "util/uUtils.h"

namespace uUtils {

namespace {

constexpr UINT kPickerFlags =
    0x46;  // new dialog style 0x40, status text 0x04, not below domain 0x02
constexpr int kPickerBufferSize = 261;
constexpr WORD kILFreeOrdinal = 155;

// Releases an item list returned by the picker through shell32's export 155 (ILFree);
// should that export be missing, through the COM allocator that item lists come from.
struct ItemListRelease {
  void operator()(LPITEMIDLIST items) const {
    using ILFreeFn = void(WINAPI*)(LPITEMIDLIST);
    if (const auto ilFree =
            rtl::ProcAddress<ILFreeFn>("shell32.dll", MAKEINTRESOURCEA(kILFreeOrdinal))) {
      ilFree(items);
    } else {
      CoTaskMemFree(items);
    }
  }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListRelease>;

}  // namespace

std::string BrowseForFolder(const std::string& title) {
  // One buffer serves as the picker's display-name buffer and as the path's destination.
  char path[kPickerBufferSize] = {};

  BROWSEINFOA info{};
  info.hwndOwner = GetActiveWindow();
  info.pidlRoot = nullptr;  // the whole shell namespace
  info.pszDisplayName = path;
  info.lpszTitle = title.c_str();
  info.ulFlags = kPickerFlags;
  info.lpfn = nullptr;

  ItemList picked(SHBrowseForFolderA(&info));
  if (!picked) return std::string();                                    // cancelled
  if (!SHGetPathFromIDListA(picked.get(), path)) return std::string();  // no file-system path
  path[kPickerBufferSize - 1] = '\0';
  return std::string(path);
}

int ShellOpen(const std::string& file, const std::string& params, const std::string& verb) {
  HINSTANCE result =
      ShellExecuteA(nullptr, verb.c_str(), file.c_str(), params.c_str(), "", SW_SHOW);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace uUtils
