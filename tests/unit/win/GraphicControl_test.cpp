// The controls their container paints (labels, bevels) look, pixel for pixel, as the system's
// static controls of the same kind in the same place, font and colour, and have no window.
#include "forms/GraphicControl.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Bevel.h"
#include "forms/Form.h"
#include "forms/GdiObject.h"
#include "forms/Label.h"
#include "forms/Panel.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Two forms side by side: one holds the painted control, the other the system's window. Shown
// once its controls exist, as a form is.
class TSideForm : public forms::TForm {
 public:
  explicit TSideForm(int left) : TForm(Design(left)), panel(this, {0, 0, 300, 60}, kWhite) {}
  void ShowLoaded() {
    Loaded([](forms::TObject*) {});
    Show(SW_SHOWNOACTIVATE);
  }
  forms::TPanel panel;

 private:
  static forms::TFormDesign Design(int left) {
    return {"TGraphicControlTest", "Painted", left, 0, 300, 150, nullptr, false};
  }
};

// The pixels of a window's client area as they are shown now.
std::vector<COLORREF> PixelsAsShown(HWND window, const RECT& area) {
  HDC screen = GetDC(window);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  forms::TBitmapHandle bitmap(CreateCompatibleBitmap(screen, width, height));
  {
    forms::TBitmapDC copy(screen, bitmap.Get());
    BitBlt(copy.Get(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  }
  std::vector<COLORREF> pixels;
  {
    forms::TBitmapDC read(screen, bitmap.Get());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(read.Get(), x, y));
  }
  ReleaseDC(window, screen);
  return pixels;
}

// The same once the whole window has been painted again.
std::vector<COLORREF> Pixels(HWND window, const RECT& area) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  return PixelsAsShown(window, area);
}

// Where two pictures of one area differ: "" when they are the same.
std::string Difference(const std::vector<COLORREF>& got, const std::vector<COLORREF>& expected,
                       const RECT& area) {
  if (got.size() != expected.size()) return "different sizes";
  const int width = area.right - area.left;
  int count = 0;
  std::string first;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "at %d,%d: %06lx instead of %06lx",
                    static_cast<int>(area.left) + static_cast<int>(i) % width,
                    static_cast<int>(area.top) + static_cast<int>(i) / width,
                    static_cast<unsigned long>(got[i]), static_cast<unsigned long>(expected[i]));
      first = text;
    }
  }
  return count ? std::to_string(count) + " pixels differ, first " + first : "";
}

RECT Grown(const forms::TBounds& b) {
  // A margin around the control: nothing is painted past its bounds either.
  return {b.Left > 2 ? b.Left - 2 : 0, b.Top > 2 ? b.Top - 2 : 0, b.Left + b.Width + 2,
          b.Top + b.Height + 2};
}

HWND SystemStatic(forms::TWinContainer& parent, const forms::TBounds& b, const std::string& text,
                  DWORD style, HFONT font) {
  HWND window = CreateWindowExA(0, "Static", text.c_str(), WS_CHILD | WS_VISIBLE | style, b.Left,
                                b.Top, b.Width, b.Height, parent.Handle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return window;
}

struct Case {
  const char* name;
  bool onPanel;  // white panel, or the form's button face
  bool bold;
  const char* text;  // nullptr: a bevel
};

// Tabs are expanded and "&" is no prefix, as in the system's left-aligned static text.
const Case kCases[] = {
    {"label on the form", false, false,
     "\xCA\xE0\xF2\xE0\xEB\xEE\xE3 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB:"},
    {"bold label on the panel", true, true,
     "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0  \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB"},
    {"label with a tab and an ampersand", true, false, "A\tB & C"},
    {"bevel on the form", false, false, nullptr},
};

TEST(GraphicControl, LooksAsTheSystemsStaticControlAndHasNoWindow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TSideForm painted(0);
    TSideForm system(320);
    forms::TWinContainer& paintedParent =
        c.onPanel ? static_cast<forms::TWinContainer&>(painted.panel) : painted;
    forms::TWinContainer& systemParent =
        c.onPanel ? static_cast<forms::TWinContainer&>(system.panel) : system;
    std::unique_ptr<forms::TGraphicControl> control;
    if (c.text) {
      control = std::make_unique<forms::TLabel>(
          &paintedParent, forms::TBounds{24, c.onPanel ? 8 : 72, 10, 13}, c.text, c.bold);
      SystemStatic(systemParent, control->Bounds(), c.text, SS_LEFT | SS_NOPREFIX,
                   c.bold ? system.BoldFont() : system.Font());
    } else {
      control = std::make_unique<forms::TBevel>(&paintedParent, forms::TBounds{0, 80, 300, 16});
      // The system's etched line made at the bevel's bounds, then cut to the line's height.
      HWND line = SystemStatic(systemParent, control->Bounds(), "", SS_ETCHEDHORZ, system.Font());
      MoveWindow(line, 0, 80, 300, 2, TRUE);
    }
    EXPECT_EQ(control->Handle(), nullptr);
    HWND child = GetWindow(paintedParent.Handle(), GW_CHILD);
    if (child == painted.panel.Handle()) child = GetWindow(child, GW_HWNDNEXT);
    EXPECT_EQ(child, nullptr) << "a window was made";
    painted.ShowLoaded();
    system.ShowLoaded();
    const RECT area = Grown(control->Bounds());
    ASSERT_GT(area.right - area.left, 50);
    EXPECT_EQ(
        Difference(Pixels(paintedParent.Handle(), area), Pixels(systemParent.Handle(), area), area),
        "");
  }
}

// A painted control that changes is drawn again, where it was and where it is: a label given a
// shorter caption, a bevel moved (as the layout moves it when the window grows).
TEST(GraphicControl, AChangedControlIsPaintedAgainAndItsOldPlaceCleared) {
  {
    SCOPED_TRACE("label with a shorter caption");
    TSideForm painted(0);
    TSideForm system(320);
    forms::TLabel label(&painted, {24, 72, 10, 13}, "a long caption to be replaced");
    painted.ShowLoaded();
    system.ShowLoaded();
    const RECT area = Grown(label.Bounds());  // the longer, first caption's
    ASSERT_GT(area.right - area.left, 100);
    Pixels(painted.Handle(), area);  // painted with the first caption
    label.SetCaption("short");
    UpdateWindow(painted.Handle());
    SystemStatic(system, label.Bounds(), "short", SS_LEFT | SS_NOPREFIX, system.Font());
    EXPECT_EQ(
        Difference(PixelsAsShown(painted.Handle(), area), Pixels(system.Handle(), area), area), "");
  }
  {
    SCOPED_TRACE("bevel moved down");
    TSideForm painted(0);
    TSideForm system(320);
    forms::TBevel bevel(&painted, {0, 80, 300, 16});
    painted.ShowLoaded();
    system.ShowLoaded();
    const RECT area{0, 70, 300, 120};
    Pixels(painted.Handle(), area);  // painted where it was
    bevel.SetBounds({0, 100, 300, 16});
    UpdateWindow(painted.Handle());
    HWND line = SystemStatic(system, bevel.Bounds(), "", SS_ETCHEDHORZ, system.Font());
    MoveWindow(line, 0, 100, 300, 2, TRUE);
    EXPECT_EQ(
        Difference(PixelsAsShown(painted.Handle(), area), Pixels(system.Handle(), area), area), "");
  }
}

}  // namespace
