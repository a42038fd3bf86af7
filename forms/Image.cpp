#include "forms/Image.h"

#include "forms/WinContainer.h"

namespace forms {

TImage::TImage(TWinContainer* parent, const TBounds& designBounds, const char* bitmapResource)
    : TGraphicControl(parent, designBounds),
      bitmap_(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), bitmapResource,
                                              IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {}

void TImage::Paint(HDC dc) {
  const RECT rect = Rect();
  FillRect(dc, &rect, Parent()->Brush());
  if (!bitmap_) return;
  BITMAP info{};
  GetObjectA(bitmap_.Get(), sizeof info, &info);
  TBitmapDC source(dc, bitmap_.Get());
  BitBlt(dc, rect.left + (bounds_.Width - info.bmWidth) / 2,
         rect.top + (bounds_.Height - info.bmHeight) / 2, info.bmWidth, info.bmHeight, source.Get(),
         0, 0, SRCCOPY);
}

}  // namespace forms
