/*
 * Lays out the installer's window and handles its browse and close buttons. The constructor places
 * the controls at fixed pixel rectangles, then sets anchors, alignment and tab order, binds the
 * button handlers and ends by handing FormCreate to Loaded. The install folder lives in the text
 * of edDir, which the browse handler overwrites.
 */
#include "installer/uMain.h"

#include "installer/Texts.h"
#include "util/uUtils.h"

using namespace installer;
using forms::akBottom;
using forms::akLeft;
using forms::akRight;
using forms::TAlign;

namespace {

// The control rectangles are laid out for 460 by 278: Bevel2 starts at 228 and is 50 high, which
// ends at 278.
const forms::TFormDesign kMainDesign{"TfrmMain", kDesignCaption, 250, 228, 460,
                                     278,        "MAINICON",     true};
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr char kImage1Bitmap[] = "IMAGE1";

}  // namespace

// Members are built in the order the class declares them, so Panel1 exists before Image1 and the
// two title labels receive its address as their parent.
TfrmMain::TfrmMain()
    : forms::TForm(kMainDesign),
      Progress(this, {16, 198, 423, 17}, true),
      butClose(this, {368, 243, 75, 25}, kCloseCaption),
      butInstall(this, {288, 243, 75, 25}, kInstallCaption),
      Bevel1(this, {0, 57, 460, 16}),
      Panel1(this, {0, 0, 460, 57}, kWhite),
      Bevel2(this, {0, 228, 460, 50}),
      Image1(&Panel1, {402, 0, 58, 57}, kImage1Bitmap),
      lbProcess(this, {24, 173, 102, 13}, kProcessCaption),
      lbBoldTitle(&Panel1, {16, 8, 141, 13}, kBoldTitleCaption, true),
      lbTitle(&Panel1, {32, 32, 256, 13},
              std::string(kTitlePrefix) + "\"" + kInstallCaption + "\""),
      edDir(this, {16, 96, 353, 21}),
      lbDirProg(this, {24, 72, 106, 13}, kDirProgCaption),
      chGoDir(this, {32, 136, 305, 17}, kGoDirCaption),
      butDirSel(this, {376, 94, 75, 25}, kDirSelCaption) {
  Progress.SetAnchors(akLeft | akRight | akBottom);
  Progress.SetRange(0, 100);
  Progress.SetTabOrder(0);
  butClose.SetAnchors(akRight | akBottom);
  butClose.SetTabOrder(1);
  butClose.OnClick = forms::Bind(this, &TfrmMain::butCloseClick);
  butInstall.SetAnchors(akRight | akBottom);
  butInstall.SetTabOrder(2);
  butInstall.OnClick = forms::Bind(this, &TfrmMain::butInstallClick);
  Bevel1.SetAlign(TAlign::Top);
  Panel1.SetAlign(TAlign::Top);
  Panel1.SetTabOrder(3);
  Bevel2.SetAlign(TAlign::Bottom);
  Image1.SetAlign(TAlign::Right);
  lbProcess.SetAnchors(akLeft);
  edDir.SetTabOrder(4);
  chGoDir.SetChecked(true);
  chGoDir.SetTabOrder(5);
  butDirSel.SetTabOrder(6);
  butDirSel.OnClick = forms::Bind(this, &TfrmMain::butDirSelClick);
  // Comes last so that FormCreate finds the controls built and their starting state set.
  Loaded(forms::Bind(this, &TfrmMain::FormCreate));
}

void TfrmMain::butDirSelClick(forms::TObject*) {
  const std::string folder = uUtils::BrowseForFolder(kBrowseTitle);
  // An empty result keeps the folder already entered.
  if (!folder.empty()) edDir.SetText(folder);
}

void TfrmMain::butCloseClick(forms::TObject*) { Close(); }
