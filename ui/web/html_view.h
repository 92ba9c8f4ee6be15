// The HTML view of the main window (control 1000), which shows the settings
// page. Its operations: exist as a child widget; navigate; tell whether it
// holds a document; replace the document by a text; find elements by id to
// set their HTML or read their content (in one batch, asynchronously); and
// report link clicks before any navigation happens, cancelling them all.
//
// Page scripts are off and the page carries no script of its own: element
// values are written by one fixed script in an isolated world that receives
// its data as JSON, never as script text. Values asked for before the
// document has loaded are written as soon as it has, and again after every
// later load of a document, so a refresh is never lost.
#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/logic/settings/page_values.h"

namespace tavolin {

class CSettingsWebPage;

class CExplorer1 : public QWebEngineView {
  Q_OBJECT

 public:
  enum class Content { kText, kHtml };
  using ElementContents = std::vector<std::optional<std::string>>;  // nullopt: no such element

  explicit CExplorer1(QWidget* parent = nullptr);

  // Shows res/keloload.html below the program folder; this exact address is
  // the one file address the view lets through.
  void ShowLoadingPage(const std::string& program_folder);
  void Navigate(const QUrl& address);

  // True once a document written by WriteDocument (or the loading page) has
  // finished loading.
  bool HasDocument() const { return hasDocument_; }

  // Replaces the document by `html`; relative addresses resolve in
  // `base_folder`. `values_in_text` are values the text already holds, which
  // later refreshes need not send again. False, with nothing changed, when
  // the text is too large for the browser to take in one piece.
  bool WriteDocument(const std::string& html, const std::string& base_folder,
                     const std::vector<PageValue>& values_in_text = {});
  static bool FitsInOneDocument(std::string_view html);
  // No text of more bytes than this fits.
  static constexpr size_t kLargestDocument = 2 * 1024 * 1024 - 64;

  // Sets each element's HTML unless its text already equals the new HTML, as
  // soon as there is a document.
  void SetElementsHtml(std::vector<PageValue> values);

  // The text or HTML content of each element, in the order of `ids`.
  void ReadElements(const std::vector<std::string>& ids, Content content,
                    std::function<void(ElementContents)> done);

  CSettingsWebPage* SettingsPage() const { return page_; }

 signals:
  // A command link was clicked; emitted after the browser's callback returned.
  void commandRequested(const QString& name);
  // An http or https link was clicked.
  void externalLinkRequested(const QUrl& address);
  // Values were written into a loaded document; `changed` elements got new
  // HTML. Values that the document already received are not sent again.
  void valuesWritten(int changed);

 private:
  void WriteValues();

  CSettingsWebPage* page_ = nullptr;
  bool hasDocument_ = false;
  std::optional<std::vector<PageValue>> values_;  // the latest values asked for
  // What the script has written into the current document, by element id, so
  // that a refresh sends only what changed.
  std::unordered_map<std::string, std::string> written_;
  std::unordered_map<std::string, std::string> inLoadingText_;
};

}  // namespace tavolin
