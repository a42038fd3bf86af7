// Setup.exe's resources as Windows reads them: the manifest's execution level, the version
// information (GetFileVersionInfo) and the icons; and the libraries its start loads. By default the
// build's own Setup.exe with the build's settings; the distributor's command tests give another
// file and what they expect of it through SETUP_RESOURCES_EXE, SETUP_RESOURCES_NAME,
// SETUP_RESOURCES_VERSION, SETUP_RESOURCES_COMPANY, SETUP_RESOURCES_COPYRIGHT and
// SETUP_RESOURCES_ICON (the .ico file given as the program file's icon).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), n);
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}

// An environment variable as UTF-16 (it may hold Cyrillic), or fallback when it is not set.
std::wstring Setting(const wchar_t* variable, const std::wstring& fallback) {
  const DWORD n = GetEnvironmentVariableW(variable, nullptr, 0);
  if (n == 0) return fallback;
  std::vector<wchar_t> value(n, L'\0');
  GetEnvironmentVariableW(variable, value.data(), n);
  return value.data();
}

// A host path (from the build or a script) as Wine sees it: under drive Z:.
std::wstring WinePath(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return L"Z:" + path;
}

const std::wstring kExe = WinePath(Setting(L"SETUP_RESOURCES_EXE", FromUtf8(SETUP_EXE)));
const std::wstring kName = Setting(L"SETUP_RESOURCES_NAME", FromUtf8(SETUP_DISPLAY_NAME));
const std::wstring kVersion = Setting(L"SETUP_RESOURCES_VERSION", FromUtf8(SETUP_VERSION));
const std::wstring kCompany = Setting(L"SETUP_RESOURCES_COMPANY", FromUtf8(SETUP_COMPANY));
const std::wstring kCopyright = Setting(L"SETUP_RESOURCES_COPYRIGHT", FromUtf8(SETUP_COPYRIGHT));
const std::wstring kIcon = WinePath(Setting(L"SETUP_RESOURCES_ICON", L""));

// Setup.exe loaded as data: its resources without running any of its code.
class ResourceModule {
 public:
  ResourceModule()
      : module_(LoadLibraryExW(kExe.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(SetupResourcesTest, ManifestAsksForTheHighestAvailableLevelAndCommonControls6) {
  ResourceModule exe;
  ASSERT_NE(exe.Get(), nullptr) << "cannot load " << ToUtf8(kExe);
  HRSRC found = FindResourceW(exe.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no RT_MANIFEST resource 1";
  HGLOBAL loaded = LoadResource(exe.Get(), found);
  ASSERT_NE(loaded, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(exe.Get(), found));
  EXPECT_EQ(Count(manifest, "<requestedExecutionLevel "), 1u) << manifest;
  EXPECT_EQ(Count(manifest, "level=\"highestAvailable\""), 1u) << manifest;
  EXPECT_EQ(Count(manifest, "uiAccess=\"false\""), 1u);
  EXPECT_EQ(Count(manifest, "asInvoker"), 0u);
  EXPECT_EQ(Count(manifest, "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), 1u);
}

class VersionInfo {
 public:
  VersionInfo() {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kExe.c_str(), &ignored);
    data_.resize(size);
    ok_ = size != 0 && GetFileVersionInfoW(kExe.c_str(), 0, size, data_.data());
  }
  bool Ok() const { return ok_; }
  const void* Query(const std::wstring& path, UINT* length) const {
    void* value = nullptr;
    *length = 0;
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, length)) return nullptr;
    return value;
  }
  std::wstring String(const std::wstring& key) const {
    UINT length = 0;
    const auto* value =
        static_cast<const wchar_t*>(Query(L"\\StringFileInfo\\041904B0\\" + key, &length));
    return value ? std::wstring(value) : L"<missing>";
  }

 private:
  std::vector<char> data_;
  bool ok_ = false;
};

TEST(SetupResourcesTest, VersionInformationNamesTheProductAndItsVersionInUnicode) {
  VersionInfo info;
  ASSERT_TRUE(info.Ok()) << "no version information in " << ToUtf8(kExe);

  UINT length = 0;
  const auto* translation =
      static_cast<const WORD*>(info.Query(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(translation, nullptr);
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0419);  // Russian
  EXPECT_EQ(translation[1], 1200);    // Unicode strings

  const std::wstring product = kName.empty() ? L"Setup" : kName;
  const std::wstring description = kName.empty()
                                       ? FromUtf8("Установка программы")
                                       : FromUtf8("Установка программы «") + kName + L"\x00bb";
  EXPECT_EQ(ToUtf8(info.String(L"ProductName")), ToUtf8(product));
  EXPECT_EQ(ToUtf8(info.String(L"FileDescription")), ToUtf8(description));
  EXPECT_EQ(ToUtf8(info.String(L"ProductVersion")), ToUtf8(kVersion));
  EXPECT_EQ(ToUtf8(info.String(L"FileVersion")), ToUtf8(kVersion));
  EXPECT_EQ(ToUtf8(info.String(L"OriginalFilename")), "Setup.exe");
  // Company and copyright only when the distribution gave them.
  EXPECT_EQ(ToUtf8(info.String(L"CompanyName")), kCompany.empty() ? "<missing>" : ToUtf8(kCompany));
  EXPECT_EQ(ToUtf8(info.String(L"LegalCopyright")),
            kCopyright.empty() ? "<missing>" : ToUtf8(kCopyright));

  // The binary fields hold the same version, a missing fourth part as 0.
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(info.Query(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  unsigned parts[4] = {0, 0, 0, 0};
  swscanf(kVersion.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  EXPECT_EQ(fixed->dwFileVersionMS, (parts[0] << 16) | parts[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, (parts[2] << 16) | parts[3]);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The names of the icon groups in the order of the resource directory: the first is the one
// Explorer shows for the program file.
BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
  reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(
      IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                           : std::wstring(name));
  return TRUE;
}
std::vector<std::wstring> IconGroups(HMODULE module) {
  std::vector<std::wstring> names;
  EnumResourceNamesW(module, MAKEINTRESOURCEW(14), AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

// The whole of a file, empty when it cannot be read.
std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

std::string ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
}

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

// Each image of the icon group is the .ico file's own.
void ExpectGroupHoldsIcon(HMODULE module, const wchar_t* name, const std::wstring& path) {
  const std::string ico = FileBytes(path);
  ASSERT_GE(ico.size(), 22u) << "cannot read " << ToUtf8(path);
  const std::string group = ResourceBytes(module, name, MAKEINTRESOURCEW(14));
  ASSERT_GE(group.size(), 6u) << ToUtf8(name);
  const uint32_t count = Le(ico, 4, 2);
  ASSERT_EQ(Le(group, 4, 2), count) << ToUtf8(name);
  for (uint32_t i = 0; i < count; ++i) {
    // .ico entries are 16 bytes (size, offset); group entries 14 (size, resource id).
    const size_t file = 6 + 16 * i, res = 6 + 14 * i;
    const std::string image = ico.substr(Le(ico, file + 12, 4), Le(ico, file + 8, 4));
    const std::string stored =
        ResourceBytes(module, MAKEINTRESOURCEW(Le(group, res + 12, 2)), MAKEINTRESOURCEW(3));
    EXPECT_EQ(stored == image, true) << "image " << i << " of " << ToUtf8(name);
  }
}

// The distributor's icon is the first group, the one Explorer shows; the window's own
// MAINICON stays as it is. Without one, MAINICON is the only group.
TEST(SetupResourcesTest, TheProgramFileShowsTheDistributorsIconAndTheWindowKeepsItsOwn) {
  ResourceModule exe;
  ASSERT_NE(exe.Get(), nullptr) << "cannot load " << ToUtf8(kExe);
  const std::vector<std::wstring> groups = IconGroups(exe.Get());
  ExpectGroupHoldsIcon(exe.Get(), L"MAINICON", WinePath(FromUtf8(MAIN_ICON)));
  if (kIcon.empty()) {
    EXPECT_EQ(groups, std::vector<std::wstring>{L"MAINICON"});
  } else {
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"APPICON", L"MAINICON"}));
    ExpectGroupHoldsIcon(exe.Get(), L"APPICON", kIcon);
  }
}

// The names, in lower case, of the libraries a program file imports, read from its import
// directory as the loader does; empty when the file cannot be read as a 32-bit program.
std::set<std::string> ImportedLibraries(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  auto at = [&](size_t offset, size_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  std::set<std::string> names;
  if (!at(0, sizeof(IMAGE_DOS_HEADER))) return names;
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  const size_t ntAt = static_cast<size_t>(dos.e_lfanew);
  if (!at(ntAt, sizeof(IMAGE_NT_HEADERS32))) return names;
  IMAGE_NT_HEADERS32 nt;
  std::memcpy(&nt, bytes.data() + ntAt, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE) return names;
  const size_t sectionsAt =
      ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  // A relative virtual address as an offset into the file, through the section holding it.
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      if (!at(sectionsAt + i * sizeof section, sizeof section)) break;
      std::memcpy(&section, bytes.data() + sectionsAt + i * sizeof section, sizeof section);
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
        return rva - section.VirtualAddress + section.PointerToRawData;
    }
    return bytes.size();
  };
  const DWORD importRva =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t entry = fileOffset(importRva);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR import;
    if (!at(entry, sizeof import)) break;
    std::memcpy(&import, bytes.data() + entry, sizeof import);
    if (import.Name == 0) break;
    const size_t nameAt = fileOffset(import.Name);
    std::string name;
    for (size_t i = nameAt; i < bytes.size() && bytes[i] != '\0'; ++i)
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[i])));
    names.insert(name);
  }
  return names;
}

// The shell and OLE (with the libraries they bring) are loaded when the folder picker or the
// folder's opening first needs them, never by the start of the window.
TEST(SetupResourcesTest, TheStartLoadsNeitherTheShellNorOle) {
  const std::set<std::string> imported = ImportedLibraries(kExe);
  ASSERT_EQ(imported.count("user32.dll"), 1u) << "cannot read the imports of " << ToUtf8(kExe);
  ASSERT_EQ(imported.count("comctl32.dll"), 1u);
  for (const char* late : {"shell32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll"}) {
    EXPECT_EQ(imported.count(late), 0u) << late;
  }
}

}  // namespace
