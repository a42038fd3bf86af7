#include "forms/Application.h"

#include <vector>

#include "forms/AppTitle.h"
#include "forms/AppWindow.h"
#include "forms/ErrorText.h"
#include "forms/Form.h"
#include "forms/MessageDialog.h"
#include "rtl/Messages.h"
#include "util/SystemPaths_win.h"

namespace forms {

TApplication Application;

namespace {

int StartupShowCommand() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  // wShowWindow holds a show request only when this flag is set.
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
  switch (startup.wShowWindow) {
    case SW_SHOWMAXIMIZED:
      return SW_SHOWMAXIMIZED;
    // These three become one value, so Run has a single case to test.
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      return SW_SHOWMINIMIZED;
    default:
      return SW_SHOWNORMAL;
  }
}

}  // namespace

// Defined here, where TAppWindow is a complete type, as unique_ptr needs that to delete it.
TApplication::TApplication() = default;
TApplication::~TApplication() = default;

HWND TApplication::Handle() const { return window_ ? window_->Handle() : nullptr; }

void TApplication::Minimize() {
  if (window_) window_->Minimize();
}

void TApplication::Initialize() {
  title_ = TitleFromProgramPath(uUtils::GetProgramFileName());
  window_ = std::make_unique<TAppWindow>(title_);
  showCommand_ = StartupShowCommand();
  rtl::SetMessageHandler([](const std::string& text) { ShowPlainMessage(text); });
}

void TApplication::SetMainForm(TForm* form) {
  mainForm_ = form;
  terminated_ = false;
}

void TApplication::Run(TForm& mainForm) {
  SetMainForm(&mainForm);
  // Minimised at start: shown first, so that restoring the application brings it back.
  mainForm.Show(showCommand_ == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : showCommand_);
  // Then the taskbar button, with the form's icon: the window does not wait for it.
  if (window_) {
    window_->Show(reinterpret_cast<HICON>(GetClassLongPtrA(mainForm.Handle(), GCLP_HICON)));
  }
  if (showCommand_ == SW_SHOWMINIMIZED) Minimize();
  while (!terminated_) {
    MSG msg;
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    HandleMessage(msg);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has taken WM_QUIT off the queue, so Run's GetMessage would not see it; terminated_
    // passes it on.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
}

void TApplication::HandleMessage(MSG& msg) {
  // A message the main form takes is neither translated nor dispatched.
  if (mainForm_ && mainForm_->PreTranslateMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes GetMessage when the request came from a sent message, which it handles without
  // returning.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void TApplication::Halt(int exitCode) { throw EHalt(exitCode); }

void TApplication::Halted(int exitCode) {
  exitCode_ = exitCode;
  Terminate();
}

void TApplication::ShowException(const std::exception& error) { ShowError(ErrorMessage(error)); }

void TApplication::ShowUnknownException() { ShowError(kUnknownError); }

void TApplication::ShowError(const std::string& message) {
  const std::string text = WithFinalDot(message);
  // A reporter replaces the message box and gets the text after WithFinalDot.
  if (errorReporter_) return errorReporter_(text, title_);
  MessageBoxA(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace forms
