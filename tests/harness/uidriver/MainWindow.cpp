/*
 * Waits for the main window, lists its children once and picks the controls from that one list. A
 * control that is not found stays null, which Complete reports, so a window read too early has to
 * be read again.
 */
#include "tests/harness/uidriver/MainWindow.h"

#include <commctrl.h>

#include "installer/Texts.h"
#include "tests/harness/uidriver/WindowQuery.h"

namespace uidriver {

bool MainWindow::Complete() const {
  return window && butInstall && butClose && butDirSel && chGoDir && edDir && progress;
}

MainWindow ReadMainWindow(HWND window) {
  MainWindow w;
  w.window = window;
  const auto controls = ChildrenOf(window);
  auto handle = [&](const char* cls, const std::optional<std::string>& text) {
    const ControlInfo* c = FindControl(controls, cls, text);
    return c ? c->hwnd : nullptr;
  };
  w.butInstall = handle(WC_BUTTONA, installer::kInstallCaption);
  w.butClose = handle(WC_BUTTONA, installer::kCloseCaption);
  w.butDirSel = handle(WC_BUTTONA, installer::kDirSelCaption);
  // A check box is of the Button class too, so only the caption tells it from the push buttons.
  w.chGoDir = handle(WC_BUTTONA, installer::kGoDirCaption);
  w.edDir = handle(WC_EDITA, std::nullopt);
  w.progress = handle(PROGRESS_CLASSA, std::nullopt);
  return w;
}

MainWindow WaitForMainWindow(const Process& process, DWORD timeoutMs) {
  HWND window =
      WaitForWindow(process, WindowFilter{kMainWindowClass, std::nullopt, true}, timeoutMs);
  // On timeout the result holds only null handles, and Complete is false for it.
  return window ? ReadMainWindow(window) : MainWindow{};
}

}  // namespace uidriver
