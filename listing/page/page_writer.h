// The body of the listing: one page with a section per folder (mode 0), one
// page with a table of all files (mode 1), or one page per folder (modes 2 and
// 3, the folder pages of mode 3 in numbered bucket folders).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/page/folder_path_texts.h"
#include "listing/links.h"
#include "listing/output/output_folders.h"
#include "listing/output/output_record.h"
#include "listing/page/page_head.h"
#include "listing/output/page_output.h"

namespace tavolin {

struct CProject;
struct CFolderNode;
struct FolderTree;
struct RunEnvironment;
class RunReporter;

class PageWriter {
 public:
  // All references must outlive the writer. The tree is read in its list
  // order, as the sort left it. With more than one thread the sections of one
  // page are formatted side by side and the folder pages written side by
  // side; the bytes of every page are the same as with one thread. Errors are
  // reported on the thread that calls the writer.
  PageWriter(const CProject& project, const RunEnvironment& environment, const FolderTree& tree,
             std::atomic<bool>& cancel, RunReporter& reporter, unsigned threads = 1);
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Only the writer itself makes the writers of its helper threads.
  class HelperKey {
    friend class PageWriter;
    explicit HelperKey() = default;
  };
  // A writer for one helper thread: it shares the list and the settings of
  // `main`, and has its own buffers, links and output.
  PageWriter(const PageWriter& main, RunReporter& reporter, HelperKey);

  // Modes 0 and 1. False when the page cannot be opened.
  bool WriteSinglePage();
  // Modes 2 and 3. False when the main page cannot be opened.
  bool WriteFolderPages();
  // Modes 2 and 3: the main page and the pages of the folders `ids` only,
  // each as WriteFolderPages writes it. False when the main page cannot be
  // opened.
  bool WriteMainAndFolderPages(const std::vector<uint64_t>& ids);
  // The section of one folder, then (modes 0, 2, 3) those of its listed
  // sub-folders, depth first. False when it wrote nothing.
  bool WriteFolderSection(uint64_t id);

  // Cells F, S, D, C; hidden columns left out, in the project's column order.
  std::string MakeRow(std::string_view f, std::string_view s, std::string_view d,
                      std::string_view c, bool headRow, bool folderRow) const;
  // Navigation rows, then a row per listed sub-folder (links by the mode).
  void WriteSubfolderRows(const CFolderNode& folder);
  void WriteFileRows(const CFolderNode& folder);
  // Files of the folder and of every folder below it, in list order (mode 1).
  void WriteAllFileRows(uint64_t id);
  void WriteFooter();

  // A page could not be opened or written, or the style sheet file not be
  // written: the run must not report success.
  bool Failed() const {
    return output_.Failed() || head_.Failed() || bucketFailed_ || helpersFailed_;
  }
  // The pages, style sheet and bucket folders this run put in place so far.
  WrittenOutput Written() const;
  size_t PagesUnchanged() const { return output_.PagesUnchanged() + helperPagesUnchanged_; }
  // At most what the run will put in place: the main page, the style sheet,
  // the page of every folder with a listed file and the bucket folders.
  // Recorded before the first page is written.
  WrittenOutput Planned() const;
  // The output folder and bucket folders as the writer holds them open: the
  // listing file and the record go there too.
  std::shared_ptr<const OutputFolders> Folders() const { return outputFolders_; }
  // Called once the main page is in place, before any folder page: lets a
  // test change the output folder at that moment.
  void OnMainPageInPlace(std::function<void()> hook) { mainPageHook_ = std::move(hook); }

 private:
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();
  enum Cell { kF, kS, kD, kC };
  enum class RowKind { kHead, kFolder, kFile };
  using CellTexts = std::array<std::string_view, 4>;
  // Position by id, and the children of each position in list order.
  struct ListIndex {
    std::vector<size_t> positionById;
    std::vector<size_t> parent;
    // Steps from the root (0); kNone for a folder the root does not reach.
    std::vector<size_t> depth;
    std::vector<size_t> childBegin;
    std::vector<size_t> children;
  };
  // What the opt-in page forms add to a folder or file row.
  struct RowExtras {
    std::string_view nameTitle;  // the full name as tooltip of the name cell
    std::string_view rowAttributes;  // sort keys
  };

  void BuildIndex();
  // `start` and the folders below it, depth first in page order: every one
  // (the order of the mode 1 table), or only those WriteFolderSection gives
  // a section (`sectionsOnly`).
  std::vector<size_t> DepthFirstOrder(size_t start, bool sectionsOnly) const;
  // The path of the folder at `position`, from the path of the previous one
  // when that is an ancestor: walking a list in page order costs no more
  // than the names it adds.
  void MoveTo(size_t position);
  void WriteSectionsInParallel(const std::vector<size_t>& order);
  void WritePagesInParallel(const std::vector<size_t>& order);
  void WriteAllFileRowsInParallel();
  // Piece k covers positions bounds[k] .. bounds[k + 1] - 1 of a list. A
  // folder too big to be held as text is a piece of its own, `streamed`: this
  // writer formats it straight into the page when its turn comes.
  struct Pieces {
    std::vector<size_t> bounds{0};
    std::vector<bool> streamed;
  };
  // The helpers format the pieces as text (`format`), this writer writes them
  // in order.
  using FormatRange = std::function<void(PageWriter& helper, size_t begin, size_t end)>;
  void WriteInOrder(const Pieces& pieces, const FormatRange& format);
  // Pieces of `order` of about the same size; `cost` estimates the bytes of a
  // folder at a position, given the length of its path.
  using PieceCost = std::function<size_t(size_t position, size_t pathLength)>;
  Pieces CutIntoPieces(const std::vector<size_t>& order, const PieceCost& cost) const;
  std::vector<std::unique_ptr<PageWriter>> MakeHelpers(size_t count, RunReporter& reporter) const;
  void TakeOverResults(const std::vector<std::unique_ptr<PageWriter>>& helpers);
  size_t PositionOf(uint64_t id) const;
  void SetPath(size_t position);
  void EnterChild(size_t position, size_t parentLength);
  bool WriteSection(size_t position);
  bool OpenFolderPage(const CFolderNode& folder);
  void ClosePageOf(size_t position);
  void PrepareFolderPageHead();
  void WriteHeading(const CFolderNode& folder);
  void WriteSummary(const CFolderNode& folder);
  void CreateBucketFolders();
  bool OpenMainPage();
  void MainPageClosed(bool inPlace);
  void AppendRow(std::string& out, RowKind kind, const CellTexts& texts,
                 const RowExtras& extras = {}) const;
  void WriteRow(RowKind kind, const CellTexts& texts, const RowExtras& extras = {});
  std::string Head(std::string_view title, std::string_view base);
  RowExtras EntryExtras(std::string_view name, uint64_t size, int64_t modified);
  std::string FolderPathText(const CFolderNode& folder, std::string_view path) const;
  // FolderPathText's links to the folders above the one at `position`, kept
  // from the previous folder; false when the root does not reach it.
  bool FollowBreadcrumb(size_t position);
  void AppendCrumb(size_t position);
  void WritePageEnd();
  std::string_view BodyStart() const;
  size_t SectionRows(size_t position) const;
  size_t AllFileRows() const;
  const std::string& DateText(int64_t time);
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
  bool PagePerFolder() const;

  const CProject& project_;
  const RunEnvironment& environment_;
  const std::deque<CFolderNode>& folders_;
  std::atomic<bool>& cancel_;
  RunReporter& reporter_;
  Links links_;
  PageHead head_;
  PageOutput output_;

  std::array<Cell, 4> order_{};
  size_t cellCount_ = 0;
  bool sizeShown_ = true;
  bool dateShown_ = true;
  bool modern_ = false;
  bool filterSort_ = false;
  size_t rowsInGroup_ = 0;  // modern look: rows in the open <tbody>
  size_t rowsLeft_ = 0;     // and the rows of the table still to come

  unsigned threads_ = 1;
  std::shared_ptr<const ListIndex> index_;
  std::vector<bool> written_;
  // Folder positions on the path of the folder being written, with the
  // length of relPath_ up to and including each.
  std::vector<std::pair<size_t, size_t>> pathStack_;
  std::vector<size_t> chainBuffer_;  // MoveTo's, kept for its capacity
  // Pages put in place or found unchanged: the main page, and a bit per
  // folder position for the folder pages (this writer's and its helpers').
  bool mainPageInPlace_ = false;
  std::vector<bool> pageInPlace_;
  size_t helperPagesUnchanged_ = 0;
  bool helpersFailed_ = false;
  // Held open for the run, shared with the helpers once the buckets are open.
  std::shared_ptr<OutputFolders> outputFolders_;
  bool bucketFailed_ = false;
  std::function<void()> mainPageHook_;

  // The path below the source of the folder being written: "/", "/Photos/".
  std::string relPath_;
  // Its texts in headings and titles, following relPath_ as it changes.
  FolderPathTexts pathTexts_;
  // What every folder page has before and after its path in the title, as
  // page lines (CR LF); made with the first folder page.
  std::string folderHeadStart_;
  std::string folderHeadEnd_;
  std::string pageEnd_;      // the scripts and the end of every page
  std::string headingPart_;  // a heading is written in parts, one after another
  // The modern look's links to the folders above the one being written, each
  // followed by " / ", from the top; the positions of the folders linked,
  // with the length of crumbs_ after each.
  std::string crumbs_;
  size_t rootCrumbLength_ = 0;
  std::vector<std::pair<size_t, size_t>> crumbStack_;
  // Reused per row, so a row costs no allocation.
  std::string row_;
  std::string nameCell_;
  std::string sizeText_;
  std::string nameTitle_;
  std::string rowAttributes_;
  bool dateCached_ = false;
  int64_t cachedTime_ = 0;
  std::string cachedDate_;
};

}  // namespace tavolin
