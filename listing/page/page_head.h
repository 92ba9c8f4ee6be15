// The head of every generated page and the style sheet it carries or links.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

struct CProject;
class RunReporter;

// Style sheet template 223 filled with the project's values.
std::string StyleSheetText(const CProject& project);

// The style sheet as its own file: ASCII with CR LF; every character outside
// ASCII (and every byte that is not valid UTF-8) becomes "?".
std::string StyleSheetFileText(std::string_view styleSheet);

// Makes the heads of one run; with an external style sheet it writes the file
// OUTPUT_FOLDER + OUTPUT_TITLE + ".css" with the first head.
class PageHead {
 public:
  PageHead(const CProject& project, RunReporter& reporter);

  // From the document type to "</head>\n"; the title is escaped, the base
  // address (when not empty) is not.
  std::string MakePageHead(std::string_view title, std::string_view base);
  // The same head around its title: MakePageHead(title, base) is
  // `beforeTitle`, the escaped title, then `afterTitle`. Pages that differ only
  // in their titles make these once.
  struct Parts {
    std::string beforeTitle;
    std::string afterTitle;
  };
  Parts MakePageHeadParts(std::string_view base);

  bool StyleSheetWritten() const { return styleSheetWritten_; }
  // The external style sheet could not be written.
  bool Failed() const { return failed_; }
  // The style sheet file put in place (or found unchanged) in this run; empty
  // when none was written.
  const std::string& StyleSheetPath() const { return styleSheetPath_; }
  // The style sheet file is then made in this open folder (-1: it could not
  // be opened, for `error`), not by its path.
  void SetOutputFolder(int folder, int error) {
    outputFolder_ = folder;
    outputFolderError_ = error;
    outputFolderSet_ = true;
  }

 private:
  void WriteStyleSheetFile();

  const CProject& project_;
  RunReporter& reporter_;
  std::string styleSheet_;  // filled once: the project does not change during a run
  bool styleSheetWritten_ = false;
  bool failed_ = false;
  std::string styleSheetPath_;
  bool outputFolderSet_ = false;
  int outputFolder_ = -1;
  int outputFolderError_ = 0;
};

}  // namespace tavolin
