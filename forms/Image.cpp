/*
 * Loads a bitmap resource once and draws it on each WM_PAINT over a background in the parent's
 * colour. Erasing is suppressed, so Paint must fill the whole client area itself.
 */
#include "forms/Image.h"

#include "forms/WinContainer.h"

namespace forms {

namespace {
constexpr char kImageClass[] = "TImage";
}

TImage::TImage(TWinContainer* parent, const TBounds& designBounds, const char* bitmapResource)
    : TControl(parent, designBounds),
      bitmap_(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), bitmapResource,
                                              IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
  // The null brush leaves the background to Paint.
  RegisterOwnClass(kImageClass, nullptr, nullptr);
  CreateHandle(kImageClass, "", WS_CHILD | WS_VISIBLE, 0, true);
}

void TImage::Paint(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  TBrushHandle background(CreateSolidBrush(Parent()->Color()));
  FillRect(dc, &client, background.Get());
  // When the resource could not be loaded, the plain background remains.
  if (!bitmap_) return;
  BITMAP info{};
  GetObjectA(bitmap_.Get(), sizeof info, &info);
  TBitmapDC source(dc, bitmap_.Get());
  // A bitmap larger than the client area gets negative offsets and is cropped evenly: (100 - 160)
  // / 2 = -30.
  BitBlt(dc, (client.right - info.bmWidth) / 2, (client.bottom - info.bmHeight) / 2, info.bmWidth,
         info.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

LRESULT TImage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      Paint(dc);
      EndPaint(Handle(), &ps);
      return 0;
    }
    default:
      return TControl::WindowProc(message, wParam, lParam);
  }
}

}  // namespace forms
