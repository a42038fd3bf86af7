// Owning handles of GDI objects and device contexts.
#pragma once

#include <windows.h>

#include "rtl/WinHandle.h"

namespace forms {

// Fonts, brushes, bitmaps: the run-time layer's handle owner, released by DeleteObject.
template <class Handle>
using TGdiHandle = rtl::TScopedHandle<Handle, DeleteObject>;
using TFontHandle = TGdiHandle<HFONT>;
using TBrushHandle = TGdiHandle<HBRUSH>;
using TBitmapHandle = TGdiHandle<HBITMAP>;

// A window's device context with a font selected; both restored on destruction.
class TWindowDC {
 public:
  TWindowDC(HWND window, HFONT font)
      : window_(window), dc_(GetDC(window)), oldFont_(SelectObject(dc_, font)) {}
  ~TWindowDC() {
    SelectObject(dc_, oldFont_);
    ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ oldFont_;
};

// A memory device context holding a bitmap for the duration of one copy.
class TBitmapDC {
 public:
  TBitmapDC(HDC screen, HBITMAP bitmap)
      : dc_(CreateCompatibleDC(screen)), old_(SelectObject(dc_, bitmap)) {}
  ~TBitmapDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  TBitmapDC(const TBitmapDC&) = delete;
  TBitmapDC& operator=(const TBitmapDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace forms
