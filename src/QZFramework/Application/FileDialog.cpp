/*
 * Shows the platform file chooser for opening or saving and turns its answer into the dialog's
 * path and folder. Both show methods build a request from the stored folder, the title and a
 * bar-separated filter. They run it through RunChooser, which waits while painting and reports
 * chooser failures. Each chosen path then goes through KeepPath, which accepts it only if its
 * bytes survive a round trip through text. On success mFilePath holds the result and mFolder the
 * folder it was chosen in, so the next dialog opens there.
 */
#include "QZFramework/Application/FileDialog.h"

#include "Platform/Dialogs/FileChooser.h"
#include "Platform/Files/Files.h"
#include "Platform/Window/Window.h"
#include "QZFramework/Application/AppMessageBox.h"
#include "QZFramework/Application/PaintingWait.h"
#include "QZFramework/Utilities/Storage/PathText.h"

#include <memory>
#include <string>
#include <vector>

namespace QZ {

namespace {

WideString FromUtf8(const std::string& text) {
  WideString wide;
  wide.AssignNarrow(text.c_str());
  return wide;
}

// The folder a chooser opens in: absolute, since a chooser ignores a relative one; empty when the folder
// cannot be named (the chooser then opens where it likes).
std::string ChooserFolder(const WideString& folder) {
  std::string path;
  // A folder whose text cannot be turned into bytes is treated as empty, so the current directory
  // is used.
  if (!PathBytesFromText(folder, path))
    path.clear();
  if (!path.empty() && path.front() == '/')
    return path;
  std::string absolute;
  // A relative folder is resolved first, then the current directory is tried; if both fail, the
  // chooser gets no folder.
  if (Platform::GetRealPath(path.empty() ? "." : path.c_str(), absolute) || Platform::GetRealPath(".", absolute))
    return absolute;
  return {};
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives empty, so no folder is recorded for
// it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "*.ext", ".ext" and "ext" all give "ext"; a wildcard gives none.
std::string BareExtension(const WideString& extension) {
  std::string text = ToUtf8(extension);
  if (text.rfind("*.", 0) == 0)
    text.erase(0, 2);
  else if (text.rfind('.', 0) == 0)
    text.erase(0, 1);
  // ".tar.gz" gives "tar.gz", while "*.*" leaves "*" and so gives none.
  if (text.find_first_of("*?/") != std::string::npos)
    return {};
  return text;
}

} // namespace

LFileDialog::LFileDialog(const WideString& folder) : mFolder(folder) {}

// The filter alternates descriptions and pattern lists, split at '|'. "Text|*.txt;*.*|All|" splits
// into Text, *.txt;*.*, All and an empty list; this gives one filter with patterns *.txt and *,
// and All is left out for lack of patterns.
void LFileDialog::AddFilters(Platform::FileChooserRequest& request, const WideString& filter) {
  std::vector<std::string> parts;
  const std::string text = ToUtf8(filter);
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = text.find('|', from);
    parts.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos)
      break;
    from = bar + 1;
  }
  // A description without patterns after it is left out.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    Platform::FileChooserFilter entry{parts[i], {}};
    std::size_t start = 0;
    for (;;) {
      const std::size_t semicolon = parts[i + 1].find(';', start);
      std::string pattern =
          parts[i + 1].substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
      // Here "*.*" would hide every name without a dot.
      if (pattern == "*.*")
        pattern = "*";
      // Empty pieces from doubled or trailing semicolons add nothing.
      if (!pattern.empty())
        entry.patterns.push_back(pattern);
      if (semicolon == std::string::npos)
        break;
      start = semicolon + 1;
    }
    if (!entry.patterns.empty())
      request.filters.push_back(entry);
  }
}

Platform::FileChooserAnswer LFileDialog::RunChooser(const Platform::FileChooserRequest& request) {
  Platform::FileChooserAnswer answer;
  // Modal for the window the user is in, and above it.
  Platform::FileChooserRequest owned = request;
  owned.owner = GetDialogOwnerWindow();
  const std::unique_ptr<Platform::PendingFileChoice> pending = Platform::StartFileChooser(owned);
  bool closed = false;
  // A quit request ended the wait: the chooser closes with the object, and nothing was chosen.
  if (!PaintingWait([&] { return closed = pending->Poll(answer); }) && !closed)
    answer = {Platform::FileChooserOutcome::kCancelled, {}, {}};
  // Failures and unusable choices are shown to the user here. The answer still goes back with that
  // outcome, which both show methods treat as no choice.
  if (answer.outcome == Platform::FileChooserOutcome::kFailed)
    static_cast<void>(
        AppMessageBox(FromUtf8(kChooserErrorText + answer.error), WideString(kChooserErrorCaption), kErrorStyle));
  if (answer.outcome == Platform::FileChooserOutcome::kUnusable)
    static_cast<void>(AppMessageBox(FromUtf8(kUnusableChoiceText + answer.error), WideString(kChooserErrorCaption),
                                    kErrorStyle));
  return answer;
}

bool LFileDialog::KeepPath(const std::string& path, WideString& text) {
  std::string back;
  // The path is kept only if converting back gives the very same bytes, so a name the text form
  // cannot hold is refused rather than changed.
  if (PathTextFromBytes(path, text) && PathBytesFromText(text, back) && back == path)
    return true;
  static_cast<void>(AppMessageBox(FromUtf8(kNameNotKeptText).Concat(PathTextForDisplay(text)),
                                  WideString(kChooserErrorCaption), kErrorStyle));
  text = WideString();
  return false;
}

QZRESULT LFileDialog::ShowOpenDialog(const WideString& filter, const WideString& defaultExtension,
                                     const WideString& title, bool multiSelect) {
  static_cast<void>(defaultExtension); // a chosen file exists: its name is taken as it is
  mFilePath = WideString();
  Platform::FileChooserRequest request;
  request.mode = multiSelect ? Platform::FileChooserMode::kOpenMultiple : Platform::FileChooserMode::kOpen;
  request.title = ToUtf8(title);
  request.folder = ChooserFolder(mFolder);
  AddFilters(request, filter);
  const Platform::FileChooserAnswer answer = RunChooser(request);
  // When nothing is accepted, mFilePath stays empty and mFolder unchanged.
  if (answer.outcome != Platform::FileChooserOutcome::kAccepted || answer.paths.empty())
    return E_FAIL;
  const std::string folder = FolderOf(answer.paths.front());
  // Several files: the path names the folder they were chosen in.
  WideString path;
  WideString folderText;
  // With several files the folder becomes mFilePath. The folder is converted separately so it can
  // be stored in mFolder.
  if (!KeepPath(answer.paths.size() > 1 ? folder : answer.paths.front(), path) ||
      (!folder.empty() && !KeepPath(folder, folderText)))
    return E_FAIL;
  mFilePath = path;
  if (!folder.empty())
    mFolder = folderText;
  return S_OK;
}

QZRESULT LFileDialog::ShowSaveDialog(const WideString& filter, const WideString& defaultExtension,
                                     const WideString& title, std::int32_t maxFileNameLength) {
  // Zero is refused, and a negative length sets no limit.
  if (maxFileNameLength == 0)
    return E_INVALIDARG;
  // mFilePath reads kUntitled unless a save is accepted.
  mFilePath = WideString(kUntitled);
  Platform::FileChooserRequest request;
  request.mode = Platform::FileChooserMode::kSave;
  request.title = ToUtf8(title);
  request.folder = ChooserFolder(mFolder);
  request.fileName = ToUtf8(WideString(kUntitled));
  AddFilters(request, filter);
  const Platform::FileChooserAnswer answer = RunChooser(request);
  if (answer.outcome != Platform::FileChooserOutcome::kAccepted || answer.paths.empty())
    return E_FAIL;
  std::string path = answer.paths.front();
  const std::string extension = BareExtension(defaultExtension);
  // An extension is added only to a name with no dot: with "txt", "report" becomes "report.txt",
  // while "report.v2" is kept as chosen.
  if (!extension.empty() && !NameOf(path).empty() && NameOf(path).find('.') == std::string::npos)
    path += "." + extension;
  // The name is checked, asked about and handed on as these very bytes.
  WideString pathText;
  WideString name;
  const std::string folder = FolderOf(path);
  WideString folderText;
  if (!KeepPath(path, pathText) || !PathTextFromBytes(NameOf(path), name) ||
      (!folder.empty() && !KeepPath(folder, folderText)))
    return E_FAIL;
  // The limit applies to the name alone, as GetLength counts it, not to the folder.
  if (maxFileNameLength > 0 && name.GetLength() > static_cast<std::uint32_t>(maxFileNameLength)) {
    static_cast<void>(
        AppMessageBox(FromUtf8(kFileTooLongText + std::to_string(maxFileNameLength) + " characters "),
                      WideString(kFileSaveErrorCaption), kErrorStyle));
    return E_FAIL;
  }
  // Overwriting an existing file needs a yes; any other answer cancels, leaving mFilePath as
  // kUntitled.
  if (Platform::PathExists(path.c_str()) &&
      AppMessageBox(PathTextForDisplay(name).Concat(FromUtf8(kReplaceQuestion)), title, kQuestionStyle) !=
          kAnswerYes)
    return E_FAIL;
  mFilePath = pathText;
  if (!folder.empty())
    mFolder = folderText;
  return S_OK;
}

} // namespace QZ
