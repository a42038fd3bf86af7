// The base of every control: design bounds, alignment, anchors, tab order, and a window handle
// for the controls that are windows (a painted control, TGraphicControl, has none).
#pragma once

#include <windows.h>

#include <string>

#include "forms/Events.h"

namespace forms {

class TWinContainer;

enum class TAlign { None, Top, Bottom, Left, Right };

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

class TControl : public TObject {
 public:
  ~TControl() override;

  // The control's window; nullptr for a control that its parent paints.
  HWND Handle() const { return handle_; }
  TWinContainer* Parent() const { return parent_; }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align) { align_ = align; }
  unsigned Anchors() const { return anchors_; }
  void SetAnchors(unsigned anchors) { anchors_ = anchors; }
  // Position among the focusable siblings; -1 for controls that take no place in it.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }

  bool Enabled() const;
  void SetEnabled(bool enabled);
  virtual std::string Text() const;
  virtual void SetText(const std::string& text);

  // Current bounds in pixels, relative to the parent's client area.
  const TBounds& Bounds() const { return bounds_; }
  // Moves the control; bounds it has already cost nothing.
  void SetBounds(const TBounds& bounds);
  // The bounds that anchoring starts from (taken when the parent is laid out first).
  const TBounds& AnchorOrigin() const { return anchorOrigin_; }
  void KeepAnchorOrigin() { anchorOrigin_ = bounds_; }

  // A notification (WM_COMMAND code) that the control's window sent to its parent.
  virtual void Notify(WORD code) { (void)code; }
  // True for controls that Enter may click.
  virtual bool IsPushButton() const { return false; }

 protected:
  // parent is null only for a form. designBounds are in pixels at 96 dpi; the parent's
  // scale turns them into screen pixels.
  TControl(TWinContainer* parent, const TBounds& designBounds);

  // Creates the window at the bounds as a child of the parent (or top-level for a form).
  // Controls of their own window class pass themselves as creation parameter (see
  // WindowProcThunk).
  void CreateHandle(const char* className, const std::string& text, DWORD style, DWORD exStyle,
                    bool ownClass);
  // Shows the control at its new bounds, having been at old: a window is moved.
  virtual void Moved(const TBounds& old);
  // Messages of controls with their own window class; the default is the system's.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Width and height of text in the control's font.
  SIZE TextExtent(const std::string& text) const;

  static void RegisterOwnClass(const char* className, HBRUSH background, HICON icon);
  static LRESULT CALLBACK WindowProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  TBounds bounds_;

 private:
  TWinContainer* parent_;
  HWND handle_ = nullptr;
  TAlign align_ = TAlign::None;
  unsigned anchors_ = akLeft | akTop;
  int tabOrder_ = -1;
  TBounds anchorOrigin_;
};

}  // namespace forms
