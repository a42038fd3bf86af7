// The installation run: every entry of the archive written under the chosen folder.
#include <windows.h>

#include <memory>

#include "archive/reader/ArchiveSession.h"
#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/PayloadMismatch.h"
#include "forms/Application.h"
#include "forms/MessageDialog.h"
#include "forms/ProgressBar.h"
#include "installer/InstallFolder.h"
#include "installer/Texts.h"
#include "installer/uMain.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "util/SafeEntryName.h"
#include "util/uUtils.h"

using namespace installer;

namespace {

// Pending messages are processed at most this often, between files and between the chunks of
// a large file alike: often enough for the window to stay responsive, rarely enough that
// thousands of small files are not slowed down by the window.
constexpr DWORD kMessageInterval = 50;  // milliseconds

// The window's turn during the run: pending messages, and the bar's painting. The bar is set
// after each file, but paints only on the window's turn: the control paints itself at every
// position it is given, about 2 ms a time, more than a small file takes to write. Its redraw
// is back on when the run ends, also on an error.
class MessagePump {
 public:
  explicit MessagePump(forms::TProgressBar& bar) : bar_(bar) { bar_.SetRedraw(false); }
  ~MessagePump() { bar_.SetRedraw(true); }
  MessagePump(const MessagePump&) = delete;
  MessagePump& operator=(const MessagePump&) = delete;

  void WhenDue() {
    if (GetTickCount() - last_ >= kMessageInterval) Now();
  }
  void Now() {
    bar_.SetRedraw(true);
    forms::Application.ProcessMessages();
    bar_.SetRedraw(false);
    last_ = GetTickCount();
  }

 private:
  forms::TProgressBar& bar_;
  DWORD last_ = GetTickCount();
};

// Copies entry index into file chunk by chunk through the run's pipeline: an entry of more
// than one chunk is written by the pipeline's thread (and, pinned, checked by its workers)
// while the next chunk is read. Those threads only hash and write; the reading, the bar and
// the message processing between chunks stay on this thread, as for every other entry, so the
// window behaves the same. What a stage met (a write that falls short, as "Stream write
// error") reaches this thread before the copy returns, the partly written file left as it is.
void CopyEntryInto(dat::TCopyPipeline& pipeline, rtl::TStream& file, int index, MessagePump& pump) {
  dat::CopyEntryTo(pipeline, file, index, [&pump] { pump.WhenDue(); });
}

}  // namespace

void TfrmMain::butInstallClick(forms::TObject*) {
  // A part that names a device (CON, aux.txt, ...) is never a folder, as in an entry's name:
  // refused before anything of the path is made.
  if (uUtils::NamesDevice(edDir.Text())) {
    forms::ShowWarning(kCannotCreateFolder);
    return;
  }
  // Held from here to the end of the run; made here when missing.
  InstallFolder folder(edDir.Text());
  if (!folder.OpenOrMake()) {
    forms::ShowWarning(kCannotCreateFolder);
    return;
  }
  Install(FDataFile, folder);
}

void TfrmMain::Install(const std::string& dataFile, InstallFolder& folder) {
  butInstall.SetEnabled(false);
  butClose.SetEnabled(false);
  butDirSel.SetEnabled(false);
  edDir.SetEnabled(false);

  try {
    // Closed when the run ends normally; an error that stops the run leaves it open.
    dat::TArchiveSession archive(dataFile);
    // A data file that has gone since start-up must not end as an installation that wrote
    // nothing and reported success.
    if (!archive.Opened()) throw rtl::EFOpenError(rtl::FormatText(rtl::kCannotOpenFile, dataFile));
    // Nor must one emptied since start-up: an empty file is a valid archive without entries,
    // so only the start-up's count tells it from one that was empty from the start.
    if (dat::DatPack.Count == 0 && FDataEntries > 0) {
      archive.Close();
      throw rtl::Exception(dat::kArchiveInitError);
    }
    const int count = dat::DatPack.Count;
    Progress.SetRange(0, count);
    {
      // One pipeline (its buffers, writer thread and hashing workers) for every entry.
      dat::TCopyPipeline pipeline;
      MessagePump pump(Progress);
      for (int i = 0; i < count; ++i) {
        const dat::TData& entry = dat::EntryAt(i);
        // Names that could leave the folder or name a device are skipped; the bar still moves.
        // An empty name is not skipped: it names the folder itself, which cannot be created
        // as a file, and the run stops there as it would on creating it.
        if (entry.Name.empty() || uUtils::IsSafeEntryName(entry.Name)) {
          // A broken entry fails before its file is created, as when it was read whole first.
          dat::CheckEntryRun(i);
          const std::unique_ptr<TNewFile> file = folder.Create(entry.Name);
          try {
            CopyEntryInto(pipeline, *file, i, pump);
          } catch (const dat::EPayloadMismatch&) {
            // Its bytes are not the distribution's: nothing of it stays installed. Removed
            // through its own handle (gone once the stream is closed), so that no file of that
            // name is touched but the one this run made. When the system refuses, the message
            // names the file that stays instead.
            if (!file->Discard())
              throw rtl::Exception(rtl::FormatText(kPinnedEntryChanged, entry.Name) + ". " +
                                   rtl::FormatText(kPinnedEntryStays, file->FileName()));
            throw;
          }
        }
        Progress.SetPosition(i + 1);
        // The last file's messages too: a click on the check box just before the end counts.
        if (i + 1 == count)
          pump.Now();
        else
          pump.WhenDue();
      }
    }
  } catch (const dat::EPayloadMismatch& e) {
    // A pinned archive that differs: the header or directory when the run opened it again,
    // or the entry being written.
    if (e.Entry() < 0)
      throw rtl::Exception(rtl::FormatText(kPinnedDataChanged, rtl::ExtractFileName(dataFile)));
    throw rtl::Exception(rtl::FormatText(kPinnedEntryChanged, e.EntryName()));
  }
  Progress.SetPosition(0);
  if (chGoDir.Checked()) uUtils::ShellOpen(folder.Text(), "", "open");
  Close();
}
