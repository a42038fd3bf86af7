// The installer's one window: the install folder, the browse button, the check box that
// opens the folder afterwards, the progress bar and the buttons Install and Exit.
#pragma once

#include <string>

#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/Edit.h"
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"

namespace installer {
class InstallFolder;
}

class TfrmMain : public forms::TForm {
 public:
  // Creates the window and its controls and runs FormCreate; the window stays hidden until
  // the program entry shows it.
  TfrmMain();

  // Controls in the order of the window's field list; parents come before their children.
  forms::TProgressBar Progress;
  forms::TButton butClose;
  forms::TButton butInstall;
  forms::TBevel Bevel1;
  forms::TPanel Panel1;
  forms::TBevel Bevel2;
  forms::TImage Image1;
  forms::TLabel lbProcess;
  forms::TLabel lbBoldTitle;
  forms::TLabel lbTitle;
  forms::TEdit edDir;
  forms::TLabel lbDirProg;
  forms::TCheckBox chGoDir;
  forms::TButton butDirSel;

  void FormCreate(forms::TObject* Sender);
  void butDirSelClick(forms::TObject* Sender);
  void butInstallClick(forms::TObject* Sender);
  void butCloseClick(forms::TObject* Sender);

  std::string ExpandMacros(const std::string& pattern) const;
  // The run into folder, held by butInstallClick (made there when it was missing).
  void Install(const std::string& dataFile, installer::InstallFolder& folder);

 private:
  std::string FDisplayName;
  std::string FDataName;
  std::string FDataFile;
  // Entries the data file held at start-up: the run tells an archive emptied since from one
  // that was empty from the start.
  int FDataEntries = 0;
};
