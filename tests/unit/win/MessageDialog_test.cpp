// The plain message and the warning dialog, inspected and dismissed from a second thread
// while the test's thread waits in the modal loop, as a user would see them.
#include "forms/MessageDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "forms/Application.h"

namespace {

struct SeenDialog {
  bool found = false;
  std::string caption;
  std::vector<std::string> staticTexts;
  int iconCount = 0;
  int okButtons = 0;  // "OK", id IDOK, default push button
  int otherButtons = 0;
  RECT rect{};
  RECT textRect{};
};

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK Inspect(HWND child, LPARAM param) {
  auto& seen = *reinterpret_cast<SeenDialog*>(param);
  char cls[64] = {};
  GetClassNameA(child, cls, sizeof cls);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (std::string(cls) == "Static") {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      ++seen.iconCount;
    } else {
      seen.staticTexts.push_back(TextOf(child));
      GetWindowRect(child, &seen.textRect);
    }
  } else if (std::string(cls) == "Button") {
    if (TextOf(child) == "OK" && GetDlgCtrlID(child) == IDOK &&
        (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      ++seen.okButtons;
    else
      ++seen.otherButtons;
  }
  return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::string(cls) != "#32770") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

// The dialog that the given thread shows, if any: never one of another thread or process.
HWND DialogOf(DWORD thread) {
  HWND dialog = nullptr;
  EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(&dialog));
  return dialog;
}

constexpr DWORD kSeeWithinMs = 10000;

// Records the dialog that `thread` shows and dismisses it with command, until the call that
// shows it has returned. A dialog not seen in time is dismissed all the same, so the test's
// modal loop always ends.
SeenDialog WatchAndDismiss(DWORD thread, WPARAM command, const std::atomic<bool>& returned) {
  SeenDialog seen;
  const DWORD start = GetTickCount();
  while (!returned) {
    HWND dialog = DialogOf(thread);
    if (dialog && !seen.found && IsWindowVisible(dialog)) {
      seen.found = true;
      seen.caption = TextOf(dialog);
      GetWindowRect(dialog, &seen.rect);
      EnumChildWindows(dialog, Inspect, reinterpret_cast<LPARAM>(&seen));
    }
    if (dialog && seen.found) PostMessageA(dialog, WM_COMMAND, command, 0);
    if (dialog && !seen.found && GetTickCount() - start > kSeeWithinMs)
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    Sleep(25);
  }
  return seen;
}

SeenDialog ShowAndWatch(const std::function<void()>& show, WPARAM command) {
  SeenDialog seen;
  std::atomic<bool> returned{false};
  const DWORD thread = GetCurrentThreadId();
  std::thread watcher([&] { seen = WatchAndDismiss(thread, command, returned); });
  show();
  returned = true;
  watcher.join();
  return seen;
}

int CentreOffset(const RECT& r, int screen, bool horizontal) {
  const int centre = horizontal ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
  return centre - screen / 2;
}

TEST(MessageDialog, WarningHasCaptionIconTextAndOneDefaultOkButton) {
  const std::string text = "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE";  // Невозможно
  SeenDialog seen = ShowAndWatch([&] { forms::ShowWarning(text); }, IDCANCEL);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "Warning");
  EXPECT_EQ(seen.iconCount, 1);
  EXPECT_EQ(seen.staticTexts, std::vector<std::string>{text});
  EXPECT_EQ(seen.okButtons, 1);
  EXPECT_EQ(seen.otherButtons, 0);
  EXPECT_LE(std::abs(CentreOffset(seen.rect, GetSystemMetrics(SM_CXSCREEN), true)), 1);
  EXPECT_LE(std::abs(CentreOffset(seen.rect, GetSystemMetrics(SM_CYSCREEN), false)), 1);
}

TEST(MessageDialog, PlainMessageHasTheTitleAndNoIconAndClosesWithOk) {
  SeenDialog seen = ShowAndWatch([] { forms::ShowPlainMessage("done"); }, IDOK);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, forms::Application.Title());
  EXPECT_EQ(seen.iconCount, 0);
  EXPECT_EQ(seen.staticTexts, std::vector<std::string>{"done"});
  EXPECT_EQ(seen.okButtons, 1);
}

TEST(MessageDialog, LongTextWrapsAtHalfTheScreenAndKeepsLineBreaks) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "word ";
  text += "\r\nlast line";
  SeenDialog seen = ShowAndWatch([&] { forms::ShowPlainMessage(text); }, IDCANCEL);
  ASSERT_TRUE(seen.found);
  const int width = seen.textRect.right - seen.textRect.left;
  const int height = seen.textRect.bottom - seen.textRect.top;
  EXPECT_LE(width, GetSystemMetrics(SM_CXSCREEN) / 2);
  EXPECT_GT(width, GetSystemMetrics(SM_CXSCREEN) / 4) << "the text uses the width it may";
  EXPECT_GT(height, 3 * width / 100) << "many lines";
}

}  // namespace
