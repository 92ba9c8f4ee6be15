// The folder and file orders chosen in the project (SORT_FOLDERS, SORT_FILES).
#pragma once

#include <string_view>
#include <vector>

#include "listing/tree/tree.h"

namespace tavolin {

// Codes, compared exactly:
//   "ND"         name descending (for folders: the name followed by "/", as
//                the relative paths of siblings compare)
//   "DA" / "DD"  Modified ascending / descending
//   "SA" / "SD"  size ascending / descending (TotalSize for folders, Size for files)
// Records with equal dates or sizes follow in ascending natural order of their
// names, also in the descending orders. "NA" and every other code leave the
// order as it is (after the scan: ascending by name).
//
// Records whose keys and names are all equal (names that differ only in case,
// for example) keep the order they had before: the sorts are stable.
//
// Folders are ordered among their siblings, which is all the pages read of
// the folder order; the list becomes parents first, each folder followed by
// its subtree.
void SortFolders(FolderTree& tree, std::string_view code);

// Sorts every folder's file list by the code.
void SortFiles(FolderTree& tree, std::string_view code);

// One folder's file list, in natural order of the names, sorted by the code
// as SortFiles sorts it.
void SortFileList(std::vector<CFileEntry>& files, std::string_view code);

// Whether the folder order depends on the folders' sizes or dates.
bool FolderOrderByFigures(std::string_view code);

}  // namespace tavolin
