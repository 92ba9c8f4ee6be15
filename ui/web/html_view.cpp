/*
 * Shows documents and keeps chosen elements at the latest values asked for. WriteDocument starts
 * an asynchronous load and notes which values its text already holds; once the load succeeds, that
 * note becomes written_, and WriteValues sends just the values that differ from it.
 * SetElementsHtml stores its values and writes at once only if a document is loaded. Scripts run
 * in the application world and answer through callbacks, so results arrive after the call has
 * returned.
 */
#include "ui/web/html_view.h"

#include <QVariant>
#include <QWebEngineScript>

#include "ui/logic/settings/json_text.h"
#include "ui/qt_text.h"
#include "ui/web/settings_web_page.h"

namespace tavolin {
namespace {

// The fixed scripts. Their only input is the JSON text after them.
constexpr char kWriteValuesScript[] =
    "(function (values) {"
    "  var changed = 0;"
    "  for (var i = 0; i < values.length; i++) {"
    "    var element = document.getElementById(values[i][0]);"
    "    if (!element || element.textContent === values[i][1]) continue;"
    "    element.innerHTML = values[i][1];"
    "    changed++;"
    "  }"
    "  return changed;"
    "})";
// The result has one entry per id in the same order, with null for a missing element, so that it
// differs from an empty one.
constexpr char kReadTextScript[] =
    "(function (ids) {"
    "  return ids.map(function (id) {"
    "    var element = document.getElementById(id);"
    "    return element ? element.textContent : null;"
    "  });"
    "})";
constexpr char kReadHtmlScript[] =
    "(function (ids) {"
    "  return ids.map(function (id) {"
    "    var element = document.getElementById(id);"
    "    return element ? element.innerHTML : null;"
    "  });"
    "})";

// Appends the JSON as the argument of the script's function expression, giving "(function
// ...)(json);". The 3 extra bytes reserved are the brackets and the semicolon.
QString Call(const char* script, const std::string& json) {
  std::string call = script;
  call.reserve(call.size() + json.size() + 3);
  call += '(';
  call += json;
  call += ");";
  return ToQt(call);
}

}  // namespace

CExplorer1::CExplorer1(QWidget* parent) : QWebEngineView(parent) {
  // A file dropped on the view would navigate it away from the page.
  setAcceptDrops(false);
  // The browser's own menu offers actions such as Back and Reload, which would navigate the page.
  setContextMenuPolicy(Qt::NoContextMenu);
  page_ = new CSettingsWebPage(this);
  setPage(page_);
  connect(page_, &CSettingsWebPage::commandRequested, this, &CExplorer1::commandRequested);
  connect(page_, &CSettingsWebPage::externalLinkRequested, this,
          &CExplorer1::externalLinkRequested);
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    // Every cancelled link click also ends in a failed load; the document
    // shown stays as it was. A document being written was already marked as
    // missing by WriteDocument, so a failure of that load needs nothing either.
    if (!ok) return;
    // written_ must describe the new document before WriteValues compares against it. After a load
    // that WriteDocument did not start, the note is empty, so all stored values are sent.
    hasDocument_ = true;
    written_ = std::move(inLoadingText_);
    inLoadingText_.clear();
    WriteValues();
  });
}

void CExplorer1::ShowLoadingPage(const std::string& program_folder) {
  // The folder is joined without a separator, so it must end with "/".
  page_->LoadLoadingPage(QUrl::fromLocalFile(ToQt(program_folder + "res/keloload.html")));
}

void CExplorer1::Navigate(const QUrl& address) { page_->load(address); }

// The browser takes a document text as a data: address of at most 2 MiB,
// percent-encoded: every byte but the unreserved characters takes three.
bool CExplorer1::FitsInOneDocument(std::string_view html) {
  // Counts the encoded size: "<p>" takes 3 + 1 + 3 = 7. A text that reaches exactly
  // kLargestDocument still fits, and counting stops as soon as the limit is passed.
  size_t length = 0;
  for (const char ch : html) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    length += unreserved ? 1 : 3;
    if (length > kLargestDocument) return false;
  }
  return true;
}

bool CExplorer1::WriteDocument(const std::string& html, const std::string& base_folder,
                               const std::vector<PageValue>& values_in_text) {
  if (!FitsInOneDocument(html)) return false;
  // Until the load finishes, SetElementsHtml only stores its values; writing them now could reach
  // the outgoing document.
  hasDocument_ = false;
  inLoadingText_.clear();
  for (const PageValue& value : values_in_text) inLoadingText_[value.id] = value.html;
  page_->SetDocument(ToQt(html), QUrl::fromLocalFile(ToQt(base_folder)));
  return true;
}

void CExplorer1::SetElementsHtml(std::vector<PageValue> values) {
  // The new list replaces the old one entirely, so an id left out is no longer written after a
  // later load.
  values_ = std::move(values);
  if (hasDocument_) WriteValues();
}

void CExplorer1::WriteValues() {
  // Nothing was ever asked for. An empty list is different: it still runs the script and emits
  // valuesWritten(0).
  if (!values_) return;
  std::vector<PageValue> changed;
  for (const PageValue& value : *values_) {
    // An id not seen before is recorded and sent. For a known id holding "5", another "5" is
    // skipped, while "6" replaces the record and is sent.
    auto [known, added] = written_.try_emplace(value.id, value.html);
    if (!added) {
      if (known->second == value.html) continue;
      known->second = value.html;
    }
    changed.push_back(value);
  }
  // The script counts the elements it really changed, which can be fewer than were sent, since it
  // passes over missing elements and equal texts.
  page_->runJavaScript(Call(kWriteValuesScript, JsonOfValues(changed)),
                       QWebEngineScript::ApplicationWorld,
                       [this](const QVariant& changed) { emit valuesWritten(changed.toInt()); });
}

void CExplorer1::ReadElements(const std::vector<std::string>& ids, Content content,
                              std::function<void(ElementContents)> done) {
  const char* script = content == Content::kText ? kReadTextScript : kReadHtmlScript;
  page_->runJavaScript(Call(script, JsonOfStrings(ids)), QWebEngineScript::ApplicationWorld,
                       [done = std::move(done), count = ids.size()](const QVariant& result) {
                         // Sized by the number of ids, so the caller gets one entry per id even if
                         // the script returns no list; entries not filled stay nullopt.
                         ElementContents contents(count);
                         const QVariantList list = result.toList();
                         for (qsizetype i = 0; i < list.size() && i < qsizetype(count); ++i) {
                           if (!list[i].isNull()) contents[i] = list[i].toString().toStdString();
                         }
                         done(std::move(contents));
                       });
}

}  // namespace tavolin
