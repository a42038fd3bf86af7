// Setup.exe's resources as Windows reads them: the manifest's execution level and the
// version information (GetFileVersionInfo). By default the build's own Setup.exe with the
// build's settings; the distributor's command tests give another file and its expected name
// and version through SETUP_RESOURCES_EXE, SETUP_RESOURCES_NAME, SETUP_RESOURCES_VERSION.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
