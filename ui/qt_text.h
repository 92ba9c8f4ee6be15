// Text crosses between the core (UTF-8 std::string) and Qt (QString) here only.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tavolin {

inline QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace tavolin
