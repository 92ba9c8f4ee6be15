// The names the output record may name: exactly the shapes of the files and
// folders a run of one title writes. A record edited by hand, or planted,
// can therefore never make a run remove anything else. A new kind of file a
// run writes beside its pages gets its shape in IsOwnFileName
// (output_record_names.cpp), and nowhere else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

struct RecordNameRules {
  std::string title;                    // OUTPUT.TITLE
  std::vector<std::string> extensions;  // the page extensions: this run's and the record's
};

// A page extension a record may bring in: "." and up to 16 letters, digits,
// "_" or "-", and never the extension of a project file or of the record.
bool IsRecordableExtension(std::string_view extension);

// `name` is a file a run writes straight into the output folder (main page,
// folder page, style sheet, listing file).
bool IsOwnFileName(std::string_view name, const RecordNameRules& rules);

// `name` is a page a run writes into bucket folder `bucket`.
bool IsOwnBucketPageName(std::string_view name, std::string_view bucket,
                         const RecordNameRules& rules);

// The bucket root "TITLE--", and a bucket folder below it.
bool IsOwnBucketRootName(std::string_view name, const RecordNameRules& rules);
bool IsOwnBucketName(std::string_view name);

}  // namespace tavolin
