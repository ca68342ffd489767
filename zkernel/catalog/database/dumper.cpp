#include "zkernel/catalog/database/dumper.h"

#include <algorithm>

namespace tqr {

Dumper::Dumper(smart_ptr<I_FileIterator> fileStorage, OS_Type lineEnds)
    : mFileStorage(std::move(fileStorage)), mOSType(lineEnds) {}

INTERFACE_ITEM const* Dumper::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Dumper::kInterfaceId, FaceOffset<I_Dumper>(this)}, {0, 0}};
  return table;
}

void Dumper_TextWriter::WriteIndent() {
  if (!mFormatted) return;
  for (uint16_t i = 0, n = std::min(mLevel, kMaxTabs); i < n; ++i) mBuffer += u'\t';
}

void Dumper_TextWriter::WriteNewLine(uint32_t count) {
  if (!mFormatted) return;
  char16_t const* lineEnd = nullptr;
  switch (mOSType) {
    case kOS_Default:
    case kOS_Windows:
      lineEnd = u"\r\n";
      break;
    case kOS_Mac:
    case kOS_Unix:
      lineEnd = u"\n";
      break;
    default:
      return;
  }
  for (uint32_t i = 0; i < count; ++i) mBuffer += lineEnd;
}

}  // namespace tqr
