// A UiServices for tests: answers come from queues the test fills, and every
// call is recorded. Nothing is ever shown or opened. A call whose queue is
// empty answers Cancel / No / nothing and counts as unanswered, so a test
// can check that no dialog it did not expect was asked for.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/logic/files/file_filter.h"
#include "ui/ui_services.h"

namespace tavolin::testing {

class RecordingServices : public UiServices {
 public:
  enum class Kind {
    kInformation,
    kCritical,
    kYesNoCancel,
    kYesNo,
    kOpenFile,
    kSaveFile,
    kFolder,
    kColour,
    kOpenAddress,
    kOpenLocalFile
  };
  struct Call {
    Kind kind;
    std::string caption;
    std::string text;        // message text, address or path
    FileDialogRequest file;  // file dialogs
    Answer default_answer = Answer::kYes;  // Yes/No questions: the button Enter presses
  };

  std::deque<Answer> answers;                    // questions
  std::deque<std::optional<std::string>> paths;  // file dialogs, folder picker, colours
  std::vector<Call> calls;
  int unanswered = 0;

  void ShowInformation(std::string_view caption, std::string_view text) override {
    Record(Kind::kInformation, caption, text);
  }
  void ShowCritical(std::string_view caption, std::string_view text) override {
    Record(Kind::kCritical, caption, text);
  }
  Answer AskYesNoCancel(std::string_view caption, std::string_view text) override {
    Record(Kind::kYesNoCancel, caption, text);
    return NextAnswer(Answer::kCancel);
  }
  Answer AskYesNo(std::string_view caption, std::string_view text,
                  Answer default_answer = Answer::kYes) override {
    Record(Kind::kYesNo, caption, text);
    calls.back().default_answer = default_answer;
    return NextAnswer(Answer::kNo);
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override {
    Record(Kind::kOpenFile, request.caption, "", request);
    return NextPath();
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) override {
    Record(Kind::kSaveFile, request.caption, "", request);
    return NextPath();
  }
  std::optional<std::string> ChooseFolder(std::string_view caption,
                                          std::string_view start_folder) override {
    Record(Kind::kFolder, caption, start_folder);
    return NextPath();
  }
  std::optional<std::string> ChooseColour(std::string_view caption,
                                          std::string_view current) override {
    Record(Kind::kColour, caption, current);
    return NextPath();
  }
  bool OpenAddress(std::string_view address) override {
    // Recorded whatever it is; like the real opener it refuses all but http(s).
    Record(Kind::kOpenAddress, "", address);
    return IsWebAddress(address);
  }
  bool OpenLocalFile(std::string_view path) override {
    Record(Kind::kOpenLocalFile, "", path);
    return true;
  }

  std::vector<Call> CallsOf(Kind kind) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }

 private:
  void Record(Kind kind, std::string_view caption, std::string_view text,
              const FileDialogRequest& file = {}) {
    calls.push_back({kind, std::string(caption), std::string(text), file});
  }
  Answer NextAnswer(Answer fallback) {
    if (answers.empty()) {
      ++unanswered;
      return fallback;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> NextPath() {
    if (paths.empty()) {
      ++unanswered;
      return std::nullopt;
    }
    std::optional<std::string> path = paths.front();
    paths.pop_front();
    return path;
  }
};

}  // namespace tavolin::testing
