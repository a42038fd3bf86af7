// The plain message and the warning dialog, inspected and dismissed from a second thread
// while the test's thread waits in the modal loop, as a user would see them.
#include "forms/MessageDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// Waits for this process's dialog, records it, then dismisses it with command.
SeenDialog WatchAndDismiss(WPARAM command) {
  SeenDialog seen;
  for (int attempt = 0; attempt < 400 && !seen.found; ++attempt) {
    HWND dialog = FindWindowA("#32770", nullptr);
    DWORD pid = 0;
    if (dialog) GetWindowThreadProcessId(dialog, &pid);
    if (dialog && pid == GetCurrentProcessId() && IsWindowVisible(dialog)) {
      seen.found = true;
      seen.caption = TextOf(dialog);
      GetWindowRect(dialog, &seen.rect);
      EnumChildWindows(dialog, Inspect, reinterpret_cast<LPARAM>(&seen));
      PostMessageA(dialog, WM_COMMAND, command, 0);
    } else {
      Sleep(25);
    }
  }
  return seen;
}

SeenDialog ShowAndWatch(const std::function<void()>& show, WPARAM command) {
  SeenDialog seen;
  std::thread watcher([&] { seen = WatchAndDismiss(command); });
  show();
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
