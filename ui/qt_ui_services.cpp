/*
 * Carries out the window's requests to the desktop with modal Qt dialogs and QDesktopServices.
 * Texts arrive as UTF-8 and pass through ToQt, and answers go back through FromQt, so callers
 * handle no Qt type. Both file choosers run through RunFileDialog and differ only in the accept
 * mode. The one piece of state is parent_, a guarded pointer that turns null when the widget is
 * destroyed, after which dialogs open without a parent.
 */
#include "ui/qt_ui_services.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "ui/logic/files/file_filter.h"
#include "ui/qt_text.h"

namespace tavolin {
namespace {

QStringList NameFilters(std::string_view language_filter) {
  QStringList filters;
  for (const std::string& filter : DialogNameFilters(language_filter)) filters << ToQt(filter);
  return filters;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, ToQt(request.caption), ToQt(request.folder));
  dialog.setAcceptMode(mode);
  // Opening needs a file that exists, while saving must also accept a name that is not there yet.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  const QStringList filters = NameFilters(request.filter);
  // With no filters the dialog keeps its own default instead of receiving an empty list.
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.default_suffix.empty()) dialog.setDefaultSuffix(ToQt(request.default_suffix));
  if (!request.file_name.empty()) dialog.selectFile(ToQt(request.file_name));
  // The second test protects constFirst, which must not be called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQt(dialog.selectedFiles().constFirst());
}

}  // namespace

void QtUiServices::ShowInformation(std::string_view caption, std::string_view text) {
  QMessageBox::information(parent_, ToQt(caption), ToQt(text));
}

void QtUiServices::ShowCritical(std::string_view caption, std::string_view text) {
  QMessageBox::critical(parent_, ToQt(caption), ToQt(text));
}

Answer QtUiServices::AskYesNoCancel(std::string_view caption, std::string_view text) {
  const auto button = QMessageBox::question(
      parent_, ToQt(caption), ToQt(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
      QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::kYes;
  if (button == QMessageBox::No) return Answer::kNo;
  return Answer::kCancel;
}

Answer QtUiServices::AskYesNo(std::string_view caption, std::string_view text,
                              Answer default_answer) {
  // Only kNo moves the default button to No. Passing kCancel, for which this box has no button,
  // leaves Yes as the default.
  const auto button =
      QMessageBox::question(parent_, ToQt(caption), ToQt(text), QMessageBox::Yes | QMessageBox::No,
                            default_answer == Answer::kNo ? QMessageBox::No : QMessageBox::Yes);
  return button == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
}

std::optional<std::string> QtUiServices::ChooseOpenFile(const FileDialogRequest& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtUiServices::ChooseSaveFile(const FileDialogRequest& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptSave);
}

std::optional<std::string> QtUiServices::ChooseFolder(std::string_view caption,
                                                      std::string_view start_folder) {
  const QString folder =
      QFileDialog::getExistingDirectory(parent_, ToQt(caption), ToQt(start_folder),
                                        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
  // Qt reports a cancelled folder dialog as an empty string.
  if (folder.isEmpty()) return std::nullopt;
  std::string path = FromQt(folder);
  // The test keeps the root folder as "/" instead of "//", while "/home/a" becomes "/home/a/".
  if (!path.ends_with('/')) path += '/';
  return path;
}

std::optional<std::string> QtUiServices::ChooseColour(std::string_view caption,
                                                      std::string_view current) {
  QColor initial(ToQt(current));
  if (!initial.isValid()) initial = Qt::white;
  const QColor chosen = QColorDialog::getColor(initial, parent_, ToQt(caption));
  // An invalid colour is how getColor reports Cancel, so it must not be turned into a name.
  if (!chosen.isValid()) return std::nullopt;
  // HexRgb leaves out the alpha channel, and name() writes lower-case digits, so pure red is
  // returned as "#FF0000".
  return FromQt(chosen.name(QColor::HexRgb).toUpper());
}

// The address is tested twice: first as text, then as the parsed URL, because the parsed form is
// what gets opened. StrictMode makes a malformed address invalid, where the tolerant mode would
// try to repair it.
bool QtUiServices::OpenAddress(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  const QUrl url(ToQt(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(url);
}

bool QtUiServices::OpenLocalFile(std::string_view path) {
  if (path.empty()) return false;
  // fromLocalFile takes the text as a plain path, so a "#" or "%" in a file name stays part of the
  // name and is not read as URL syntax.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(path)));
}

}  // namespace tavolin
