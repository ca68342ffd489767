#include "zkernel/database/database_upgrade.h"

#include <string>

#include "zkernel/header/database_header.h"
#include "zkernel/records/segment_file.h"
#include "zkernel/schema/sys_item.h"
#include "zkernel/schema/sys_item_description.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The numbers up to this one kept their places.
constexpr int64_t kLastUnmovedNumber = 8;
constexpr int32_t kTypeRowKind = -7;
constexpr char16_t kTypeRowName[] = u"Type";

}  // namespace

EFormatStep CheckFormatVersion(uint16_t version, bool readOnly) {
  constexpr uint16_t kCurrent = DatabaseHeader::kCurrentVersion;
  if (version == kCurrent) return EFormatStep::kRead;
  if (version > kCurrent || version < kOldestConvertedFormat || readOnly)
    throw xDBError(ERR_DB_VERSION, std::to_string(version), std::to_string(kCurrent));
  return EFormatStep::kConvert;
}

uint32_t RenumberPropertyValues(SysItem& items, int32_t kindId) {
  uint32_t const description = items.get_Description().FindRecID(kindId);
  if (description == 0) return 0;
  I_SysTable& table = items.get_Table();
  uint32_t changed = 0;
  for (uint32_t record : table.FindValue(SysItem::kItemDescrPtr, SysValue(int64_t{description}))) {
    SysValue const value = table.ReadValue(record, SysItem::kValue);
    auto const* text = std::get_if<std::u16string>(&value);
    if (!text || text->empty()) continue;
    String const stored(text->data(), static_cast<int>(text->size()));
    int64_t const number = stored.parseLLong();
    // Only what reads back as the number it is: no other text is a type ID.
    String check;
    check << number;
    if (check != stored || number <= kLastUnmovedNumber) continue;
    String next;
    next << number + 1;
    table.UpdateValue(record, SysItem::kValue, SysValue(std::u16string(next.view())));
    ++changed;
  }
  return changed;
}

bool RenameTypeDescription(SysItemDescription& description) {
  uint32_t const row = description.FindRecID(kTypeRowKind);
  if (row == 0) return false;
  I_SysTable& table = description.get_Table();
  SysValue const name = table.ReadValue(row, SysItemDescription::kColumnName);
  if (auto const* text = std::get_if<std::u16string>(&name); text && *text == kTypeRowName) return false;
  table.UpdateValue(row, SysItemDescription::kColumnName, SysValue(std::u16string(kTypeRowName)));
  return true;
}

void RelinkSegmentChains(SegmentFile& file) {
  uint32_t const count = file.get_SegmentCount();
  auto relink = [&](uint32_t first) {
    SegmentFile::Segment head = file.ReadSegmentHeader(first);
    uint32_t last = first;
    uint32_t steps = 0;
    for (uint32_t n = head.mNextSegment; n != 0;) {
      if (n > count || ++steps >= count)
        TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "segment chain runs past its file");
      SegmentFile::Segment segment = file.ReadSegmentHeader(n);
      if (segment.mLastSegment != 0) {
        segment.mLastSegment = 0;
        file.WriteSegmentHeader(segment);
      }
      last = n;
      n = segment.mNextSegment;
    }
    if (head.mLastSegment != last) {
      head.mLastSegment = last;
      file.WriteSegmentHeader(head);
    }
  };
  // A chain starts where a segment names itself first and nothing before it.
  for (uint32_t n = 1; n <= count; ++n) {
    SegmentFile::Segment const segment = file.ReadSegmentHeader(n);
    if (segment.mPrevSegment == 0 && segment.mFirstSegment == n && segment.mNextSegment != 0) relink(n);
  }
  if (uint32_t const deleted = file.get_DeletedHead(); deleted != 0) {
    if (deleted > count) TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "deleted list starts past its file");
    relink(deleted);
  }
}

}  // namespace tqr
