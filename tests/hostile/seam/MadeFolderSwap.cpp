// The made-folder swap of MadeFolderSwap.h, inside the observed program.
#include "tests/hostile/seam/MadeFolderSwap.h"

// After windows.h.
#include <winternl.h>

#include <string>

namespace {

using hostile::MadeFolderSwap;

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using CreateDirectoryAFn = BOOL(WINAPI*)(LPCSTR, LPSECURITY_ATTRIBUTES);

NtCreateFileFn gNtCreateFile = nullptr;
CreateDirectoryAFn gCreateDirectoryA = nullptr;
MadeFolderSwap* gShared = nullptr;

constexpr ULONG kFileCreated = 2;        // IO_STATUS_BLOCK.Information of a new file
constexpr ULONG kFileDirectoryFile = 1;  // FILE_DIRECTORY_FILE
constexpr DWORD kHostTimeoutMs = 30000;

bool Exists(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA(path.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

std::string HostPath(const std::string& windowsPath) {
  using UnixNameFn = char*(CDECL*)(const WCHAR*);
  const auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return std::string();
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
  char* name = unixName(wide);
  if (!name) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Starts a host program (no handle comes back for one) and waits until done holds.
template <typename Done>
bool OnHost(std::string line, Done done) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return false;
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kHostTimeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// The folder at path (just made) moved aside to path-moved, a link to the target in its place.
void Swap(const std::string& path) {
  if (!gShared || InterlockedCompareExchange(&gShared->swapped, 3, 0) != 0) return;
  lstrcpynA(gShared->folder, path.c_str(), MAX_PATH);
  const std::string host = HostPath(path);
  const std::string moved = path + "-moved";
  const bool done = !host.empty() && OnHost("/bin/mv " + host + " " + host + "-moved", [&] {
    return Exists(moved);
  }) && OnHost("/bin/ln -s " + std::string(gShared->linkTarget) + " " + host, [&] {
    return Exists(path);
  });
  InterlockedExchange(&gShared->swapped, done ? 1 : 2);
}

NTSTATUS NTAPI SwappingNtCreateFile(PHANDLE handle, ACCESS_MASK access,
                                    POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                                    PLARGE_INTEGER size, ULONG fileAttributes, ULONG sharing,
                                    ULONG disposition, ULONG options, PVOID ea, ULONG eaLength) {
  const NTSTATUS status = gNtCreateFile(handle, access, attributes, io, size, fileAttributes,
                                        sharing, disposition, options, ea, eaLength);
  if (NT_SUCCESS(status) && (options & kFileDirectoryFile) && io->Information == kFileCreated) {
    char final[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleA(*handle, final, sizeof final, 0);
    // Without the prefix of the final path.
    if (n > 4 && n < sizeof final) Swap(std::string(final + 4, n - 4));
  }
  return status;
}

BOOL WINAPI SwappingCreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  const BOOL made = gCreateDirectoryA(path, security);
  if (made) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n > 0 && n < MAX_PATH) {
      std::string folder(full, n);
      while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
      Swap(folder);
    }
  }
  return made;
}

// Points the main module's import of name from dll at replacement; the old one in original.
template <typename Fn>
bool WrapImport(const char* dll, const char* name, Fn replacement, Fn* original) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
        return false;
      *original = reinterpret_cast<Fn>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

void WrapOnce() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  const HANDLE mapping = OpenFileMappingA(
      FILE_MAP_WRITE, FALSE, hostile::MadeFolderSwapName(GetCurrentProcessId()).c_str());
  if (!mapping) return;
  gShared = static_cast<MadeFolderSwap*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!gShared) return;
  const bool nt = WrapImport("ntdll.dll", "NtCreateFile", &SwappingNtCreateFile, &gNtCreateFile);
  const bool k32 =
      WrapImport("kernel32.dll", "CreateDirectoryA", &SwappingCreateDirectoryA, &gCreateDirectoryA);
  // Either may be missing from a build that makes its folders only the other way.
  InterlockedExchange(&gShared->ready, nt || k32 ? 1 : 2);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    MadeFolderSwapProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) WrapOnce();
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
