#include <gtest/gtest.h>
#include <windows.h>
// Needs windows.h before it.
#include <objbase.h>

#include <atomic>
#include <thread>

#include "util/uUtils.h"

namespace {

// Finds the picker, a dialog of this process, and cancels it as the user would, for as long as
// the picker's call runs (a cancel that comes too early for the dialog is sent again).
class PickerCanceller {
 public:
  PickerCanceller() : thread_([this] { Run(); }) {}
  ~PickerCanceller() {
    stop_ = true;
    thread_.join();
  }
  PickerCanceller(const PickerCanceller&) = delete;
  PickerCanceller& operator=(const PickerCanceller&) = delete;
  bool Cancelled() const { return cancelled_; }

 private:
  struct Search {
    DWORD process;
    HWND found;
  };

  static BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (owner == search->process && std::string(cls) == "#32770" && IsWindowVisible(window)) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }

  void Run() {
    while (!stop_) {
      Search search{GetCurrentProcessId(), nullptr};
      EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        cancelled_ = true;
      }
      Sleep(50);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

// True when the calling thread is in a single-threaded apartment already (asking for one again
// only counts up, and is undone at once).
bool ThreadIsInSingleThreadedApartment() {
  const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(again)) CoUninitialize();
  return again == S_FALSE;
}

// Each test runs in a process of its own: nothing has loaded the shell or started OLE before.
TEST(BrowseForFolder, CancelledPickerGivesAnEmptyText) {
  ASSERT_FALSE(ThreadIsInSingleThreadedApartment());
  PickerCanceller canceller;
  const std::string picked = uUtils::BrowseForFolder(
      "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3");  // Выберите каталог
  EXPECT_TRUE(canceller.Cancelled());
  EXPECT_EQ(picked, "");
  EXPECT_TRUE(ThreadIsInSingleThreadedApartment()) << "the picker starts OLE on its thread";
}

TEST(BrowseForFolder, ASecondPickerOnTheSameThreadWorksAsTheFirst) {
  for (int i = 0; i < 2; ++i) {
    PickerCanceller canceller;
    EXPECT_EQ(uUtils::BrowseForFolder("x"), "");
    EXPECT_TRUE(canceller.Cancelled()) << "picker " << i;
  }
  EXPECT_TRUE(ThreadIsInSingleThreadedApartment());
}

TEST(ShellOpen, ReportsTheShellsResultForAMissingFile) {
  ASSERT_FALSE(ThreadIsInSingleThreadedApartment());
  // ShellExecute's results of 32 and below are errors; a missing file is one of them.
  EXPECT_LE(uUtils::ShellOpen("C:\\no\\such\\file.xyz", "", "open"), 32);
  EXPECT_TRUE(ThreadIsInSingleThreadedApartment())
      << "the execute service starts OLE on its thread";
}

}  // namespace
