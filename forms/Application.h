// The application object: its title, the message loop, the processing of pending messages
// on request, the close request and the general error report.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace forms {

class TAppWindow;
class TForm;

// Thrown by Halt to end the program with an exit code; deliberately no std::exception, so
// that the error guards let it pass to the program entry.
class EHalt {
 public:
  explicit EHalt(int exitCode) : exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();
  // Title from the program file's name, the plain-message hook, the start-up show request.
  void Initialize();
  const std::string& Title() const { return title_; }
  // The window that owns the forms and carries the taskbar button; none before Initialize.
  HWND Handle() const;
  // Minimising the main form minimises the application, hiding all of its windows.
  void Minimize();

  // Shows the main form as the start-up request asks and runs the message loop until a
  // close request has been made and the handler that made it has returned.
  void Run(TForm& mainForm);
  TForm* MainForm() const { return mainForm_; }
  // The form whose close ends the loop; a new main form starts without a close request.
  void SetMainForm(TForm* form);

  // Dispatches every message waiting in the queue, then returns.
  void ProcessMessages();
  // A request to end the message loop; nothing else changes.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Ends the program at once with exitCode (thrown as EHalt, caught by the program entry).
  [[noreturn]] void Halt(int exitCode);
  // A Halt that reached a window procedure: ends the loop, the program entry returns the code.
  void Halted(int exitCode);
  int ExitCode() const { return exitCode_; }

  // The general error report: a system message box modal for all of the program's windows,
  // title as caption, error icon, the error's text with the dot rule.
  void ShowException(const std::exception& error);
  // The same report for an error of no standard kind: kUnknownError.
  void ShowUnknownException();
  // Where the report goes; the default is the system message box. Tests record instead.
  using ErrorReporter = std::function<void(const std::string& text, const std::string& title)>;
  void SetErrorReporter(ErrorReporter reporter) { errorReporter_ = std::move(reporter); }

  // The start-up request: SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED when a shortcut asked for
  // it, otherwise SW_SHOWNORMAL.
  int ShowCommand() const { return showCommand_; }

 private:
  void HandleMessage(MSG& msg);
  void ShowError(const std::string& message);

  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  int showCommand_ = SW_SHOWNORMAL;
  int exitCode_ = 0;
  ErrorReporter errorReporter_;
  std::unique_ptr<TAppWindow> window_;
};

extern TApplication Application;

// Runs action and hands any error that escapes it to the general error report: the one
// place where the window layer catches what the program's handlers let through.
template <class Action>
void RunGuarded(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    Application.ShowException(error);
  }
}

// Runs handler where the system called the program (a window or dialog procedure) and
// returns its result, or fallback when it threw: no exception may cross the system's frames.
// Errors of every kind go to the general error report; a Halt ends the message loop, and
// the program entry returns its exit code.
template <class Result, class Handler>
Result CalledBySystem(Result fallback, Handler&& handler) {
  try {
    return handler();
  } catch (const std::exception& error) {
    Application.ShowException(error);
  } catch (const EHalt& halt) {
    Application.Halted(halt.ExitCode());
  } catch (...) {
    Application.ShowUnknownException();
  }
  return fallback;
}

}  // namespace forms
