// Owning handles of GDI objects and device contexts.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace forms {

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template <class Handle>
using TGdiHandle = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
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

}  // namespace forms
