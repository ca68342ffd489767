#include "zkernel/sql/parser/parser_error_report.h"

namespace tqr::zsql {

void ReportParserError(std::ostream* errorStream, std::string const& text) {
  if (errorStream) *errorStream << text << '\n';
}

char const* TokenNameAt(char const* const* names, int count, int index) {
  if (index < 0 || index > count) return nullptr;
  return names[index];
}

}  // namespace tqr::zsql
