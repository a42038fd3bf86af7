/*
 * Finds windows by process id and reads their state through window calls and messages. Searches
 * list the top-level windows afresh each time and filter them by class, visibility and caption;
 * ChildrenOf turns a window's descendants into plain ControlInfo records that FindControl then
 * searches without touching the program again. Messages go through one helper with a time limit,
 * so a program that does not answer delays the driver but cannot block it for good.
 */
#include "tests/harness/uidriver/WindowQuery.h"

#include <commctrl.h>

#include <algorithm>

namespace uidriver {
namespace {

// A message sent to another process's thread waits until that thread looks at its queue;
// the installer does so between files, so a generous bound keeps a slow run from failing.
LRESULT SendWithTimeout(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  // A failed or timed-out send yields 0, just like a true reply of zero, so callers cannot tell
  // the two apart.
  if (!SendMessageTimeoutA(hwnd, msg, w, l, SMTO_NORMAL, kDefaultTimeoutMs, &result)) return 0;
  return static_cast<LRESULT>(result);
}

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM param) {
  // param carries both the wanted process id and the list to fill. Returning TRUE keeps the
  // enumeration going past windows of other processes.
  auto& out = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == out.first) out.second.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

}  // namespace

std::string ClassOf(HWND hwnd) {
  char name[256] = {};
  const int n = GetClassNameA(hwnd, name, sizeof name);
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string TextOf(HWND hwnd) {
  const auto length = static_cast<size_t>(SendWithTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0));
  // WM_GETTEXT counts the terminator in the buffer size but not in its reply: for "Install" the
  // length is 7, the buffer 8 and the reply 7. The text may change between the two messages, so
  // the smaller of both numbers is kept.
  std::string text(length + 1, '\0');
  const auto got = static_cast<size_t>(
      SendWithTimeout(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(got, length));
  return text;
}

ControlInfo ReadControl(HWND hwnd) {
  ControlInfo c;
  c.hwnd = hwnd;
  c.id = GetDlgCtrlID(hwnd);
  c.className = ClassOf(hwnd);
  c.text = TextOf(hwnd);
  c.style = GetWindowLongA(hwnd, GWL_STYLE);
  c.enabled = IsWindowEnabled(hwnd) != FALSE;
  c.visible = IsWindowVisible(hwnd) != FALSE;
  // Other classes skip both branches and keep the defaults, such as checked = -1.
  if (c.className == WC_BUTTONA) {
    c.checked = static_cast<int>(SendWithTimeout(hwnd, BM_GETCHECK, 0, 0));
  } else if (c.className == PROGRESS_CLASSA) {
    // With no PBRANGE pointer the message returns one limit; a pointer would not cross processes.
    c.rangeLow = static_cast<int>(SendWithTimeout(hwnd, PBM_GETRANGE, TRUE, 0));
    c.rangeHigh = static_cast<int>(SendWithTimeout(hwnd, PBM_GETRANGE, FALSE, 0));
    c.pos = static_cast<int>(SendWithTimeout(hwnd, PBM_GETPOS, 0, 0));
  }
  return c;
}

RECT ScreenRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

std::vector<HWND> TopLevelWindows(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> found{pid, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

HWND FindTopLevel(DWORD pid, const WindowFilter& filter) {
  for (HWND hwnd : TopLevelWindows(pid)) {
    if (filter.visibleOnly && !IsWindowVisible(hwnd)) continue;
    if (ClassOf(hwnd) != filter.className) continue;
    // The caption is compared last because reading it sends messages that may wait for the
    // program, while the checks above do not.
    if (filter.caption && TextOf(hwnd) != *filter.caption) continue;
    return hwnd;
  }
  return nullptr;
}

HWND WaitForWindow(const Process& process, const WindowFilter& filter, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND hwnd = FindTopLevel(process.Id(), filter)) return hwnd;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. The search comes before this test, so even a timeout of 0 looks once.
    if (!process.Running() || GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(20);
  }
}

std::vector<ControlInfo> ChildrenOf(HWND parent) {
  std::vector<HWND> handles;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&handles));
  std::vector<ControlInfo> controls;
  controls.reserve(handles.size());
  for (HWND h : handles) controls.push_back(ReadControl(h));
  return controls;
}

const ControlInfo* FindControl(const std::vector<ControlInfo>& controls,
                               const std::string& className,
                               const std::optional<std::string>& text) {
  for (const auto& c : controls) {
    // The result points into the caller's vector and is valid only while that vector lives
    // unchanged. An empty text given as the filter matches only controls without text; leaving the
    // filter out matches any.
    if (c.className == className && (!text || c.text == *text)) return &c;
  }
  return nullptr;
}

}  // namespace uidriver
