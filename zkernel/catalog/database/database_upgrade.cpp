#include "zkernel/catalog/database/database_upgrade.h"

#include <algorithm>
#include <string>
#include <vector>

#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_boolean.h"
#include "zkernel/catalog/fields/fld_fixed_binary.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/catalog/fields/varchar_conversion.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_item_description.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// What no file ever says: a file without a journal whose columns were
// being converted when the conversion failed, which must be refused rather
// than read in either layout. With a journal, a failed open or a crash
// brings the old file back instead.
constexpr uint16_t kConversionUnderWay = 1;
static_assert(kConversionUnderWay < kFirstHeaderedFormat, "the mark must be a version that is refused");
// The database's "IsEncrypted" property.
constexpr uint32_t kIsEncryptedProperty = 39;
// Up to this maximal length a VarChar column kept the current layout.
constexpr uint32_t kLongestUnconvertedVarChar = 1022;

void RefuseVersion(uint16_t version) {
  throw xDBError(ERR_DB_VERSION, std::to_string(version), std::to_string(DatabaseHeader::kCurrentVersion));
}

bool IsBlobLike(uint32_t type) {
  return type >= kTypeBLOB && type <= kTypeMovie;
}

int64_t StoredMaxLength(Field_Imp const& field) {
  smart_ptr<I_Schema> schema = field.get_SchemaContainer();
  return schema ? schema->ReadInt64(field, String(u"MaxLength"), 0) : 0;
}

// The stored columns of the user tables, field by field.
template <class Visit>
void ForEachStoredField(SchemaCollection<I_Table> const& tables, Visit visit) {
  for (uint32_t i = 1; i <= tables.size(); ++i) {
    auto* table = dynamic_cast<Table*>(tables.At(i).get());
    for (uint16_t position = 1; table && position <= table->get_FieldCount(); ++position) {
      auto* field = dynamic_cast<Field_Imp*>(table->get_FieldPtr(position));
      if (field && !field->get_IsMethod()) visit(*table, *field);
    }
  }
}

// The numbers up to this one kept their places.
constexpr int64_t kLastUnmovedNumber = 8;
constexpr int32_t kTypeRowKind = -7;
constexpr char16_t kTypeRowName[] = u"Type";

}  // namespace

EFormatStep CheckFormatVersion(uint16_t version, bool readOnly) {
  constexpr uint16_t kCurrent = DatabaseHeader::kCurrentVersion;
  if (version == kCurrent) return EFormatStep::kRead;
  if (version > kCurrent || version < kFirstHeaderedFormat || readOnly) RefuseVersion(version);
  return EFormatStep::kConvert;
}

FormatSteps StepsOf(uint16_t version) {
  FormatSteps steps;
  if (version >= DatabaseHeader::kCurrentVersion) return steps;
  steps.mRenumberTypes = version == kLowerTypeNumbersFormat;
  steps.mFixedItems = version <= kLastFixedItemFormat;
  // The exact versions, each falling through to the next.
  steps.mLongVarChars = version == kVarCharPagesFormat;
  steps.mBooleanBytes = steps.mLongVarChars || version == kBooleanBytesFormat;
  steps.mBlobFiles = steps.mBooleanBytes || version == kBlobFilesFormat;
  steps.mLinkIndexes = steps.mBlobFiles || version == kLinkIndexesFormat;
  steps.mRenameTypeRow = version < kTypeRowNamedFormat;
  steps.mRelinkChains = version < kRelinkedFormat;
  steps.mMakeCurrent = true;
  return steps;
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

// ---- files of the formats before 593

ZBlob* Database_imp::SchemaTextColumn_() const {
  auto* schema = dynamic_cast<SysTablesSchema*>(mSchema.get());
  auto* items =
      schema ? dynamic_cast<NativeSysTable*>(&schema->get_Store().get_SysItem().get_Table()) : nullptr;
  if (!items) return nullptr;
  smart_ptr<I_Field> texts =
      items->get_Table().get_FieldByName(String(SysItem::Columns()[SysItem::kTextValue].name));
  // The table keeps the field.
  return dynamic_cast<ZBlob*>(texts.get());
}

void Database_imp::PrepareOlderSchema_(FormatSteps const& steps) {
  // The chains of the schema's long texts are clear in those files; they
  // are read so until the conversion enciphers them.
  if (!steps.mFixedItems || !get_IsStructureEncrypted()) return;
  if (ZBlob* texts = SchemaTextColumn_()) texts->ReadChainsClearForUpgrade();
}

void Database_imp::RelinkSegmentFiles_() {
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; i <= tables->size(); ++i) {
      auto* table = dynamic_cast<Table*>(tables->At(i).get());
      for (uint16_t position = 1; table && position <= table->get_FieldCount(); ++position) {
        auto* field = dynamic_cast<Field_Imp*>(table->get_FieldPtr(position));
        smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
        if (!storage) continue;
        for (I_LogicalFile* file :
             {storage->get_DataFile(), storage->get_ValuesFile(), storage->get_ExtraFile()})
          if (auto* segments = dynamic_cast<SegmentFile*>(file)) RelinkSegmentChains(*segments);
      }
    }
  // The long values of the key-value stores of the database, its tables
  // and its links.
  for (smart_ptr<I_KeyValue> const& store : AllKeyValues_())
    if (auto* keyValue = dynamic_cast<KeyValue_OnIndex_imp*>(store.get()))
      if (SegmentFile* segments = keyValue->get_SegmentFile(); segments && segments->get_IsOpen())
        RelinkSegmentChains(*segments);
}

void Database_imp::CheckSegmentKeys_() {
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    ForEachStoredField(*tables, [](Table&, Field_Imp& field) {
      smart_ptr<I_FldStorage> storage = field.get_Storage();
      if (!storage || field.get_IsKeyUsable()) return;
      for (I_LogicalFile* file :
           {storage->get_DataFile(), storage->get_ValuesFile(), storage->get_ExtraFile()})
        if (dynamic_cast<SegmentFile*>(file)) throw xEncryptionError(ERR_ENCRYPTION_ERROR);
    });
}

void Database_imp::ConvertOlderFormat_(FormatSteps const& steps, uint16_t version) {
  DatabaseHeader& header = mStorage->Header();
  bool found = false;
  bool const encrypted = ReadSchemaInt(kIsEncryptedProperty, &found) != 0 && found;
  // Every column is checked before the first one changes: a damaged or
  // unconvertible column refuses the file as it is.
  std::vector<ZFixedBinary*> olderItems;  // the tables keep the fields
  ForEachStoredField(mTables, [&](Table& table, Field_Imp& field) {
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    I_LogicalFile* data = storage ? storage->get_DataFile() : nullptr;
    auto const skip = [](uint32_t, char const*, uint32_t) {};
    if (auto* varBinary = dynamic_cast<ZVarBinary*>(&field); varBinary && data && steps.mFixedItems) {
      ReadOldVarBinaryItems(*data, std::min(varBinary->get_MaxLength(), ZVarBinary::kMaxLength), skip);
    } else if (auto* varChar = dynamic_cast<ZVarChar*>(&field); varChar && data && steps.mLongVarChars) {
      // A stored length above what a page holds was cut when the field loaded.
      if (StoredMaxLength(field) > ZVarChar::kMaxVarCharLength)
        throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, field.get_Name().getBufferUtf8());
      if (varChar->get_MaxLength() > kLongestUnconvertedVarChar)
        ReadOldVarCharRecords(*data, 2 * ZVarChar::kMaxVarCharLength, skip);
    } else if (auto* fixed = dynamic_cast<ZFixedBinary*>(&field); fixed && data && steps.mBlobFiles) {
      // A file whose length fits both item sizes would be read by a guess.
      ZFixedBinary::EItemLayout const layout = fixed->CheckItemLayout();
      if (layout == ZFixedBinary::EItemLayout::kEither) RefuseVersion(version);
      if (layout == ZFixedBinary::EItemLayout::kOlder) olderItems.push_back(fixed);
    } else if (IsBlobLike(field.get_StoredType()) && steps.mBlobFiles) {
      // Encrypted, the column's files are read with the database's key;
      // a key of the table's or the field's own cannot have written them.
      if (encrypted ? !field.get_IsEncrypted()
                    : field.RequiresEncryptionKey() || table.RequiresEncryptionKey())
        throw xEncryptionError(ERR_ENCRYPTION_ERROR);
    }
  });
  // The older binary links kept an index where a column is kept now; the
  // copy can run again after a failure, so it comes first.
  if (steps.mLinkIndexes)
    for (uint32_t i = 1; i <= mLinks.size(); ++i)
      if (auto* link = dynamic_cast<Binary_Link_Imp*>(mLinks.At(i).get());
          link && link->get_Kind() == kLink_BinaryLink)
        link->ConvertOldIndexes();
  if (!steps.mFixedItems) return;
  if (!mStorage->get_IsJournaled()) header.put_FormatVersion(kConversionUnderWay);
  if (get_IsStructureEncrypted())
    if (ZBlob* texts = SchemaTextColumn_())
      texts->EncipherChainsForUpgrade(mStructureEncryptor, mStructureDecryptor);
  ForEachStoredField(mTables, [&](Table&, Field_Imp& field) {
    if (auto* varBinary = dynamic_cast<ZVarBinary*>(&field)) {
      ConvertVarBinaryStorage(*varBinary);
    } else if (auto* varChar = dynamic_cast<ZVarChar*>(&field)) {
      if (steps.mLongVarChars && varChar->get_MaxLength() > kLongestUnconvertedVarChar)
        ConvertVarCharFile(*varChar);
    } else if (auto* boolean = dynamic_cast<ZBoolean*>(&field); boolean && steps.mBooleanBytes) {
      boolean->ConvertToBitFile();
    } else if (auto* blob = dynamic_cast<ZBlob*>(&field);
               blob && encrypted && steps.mBlobFiles && IsBlobLike(field.get_StoredType())) {
      blob->ReencryptForUpgrade();
    }
  });
  for (ZFixedBinary* fixed : olderItems) fixed->ConvertOlderItems();
  // One flush ends the journal's run: before it, a crash brings back the
  // file as it was; after it, the file is of the oldest format whose
  // remaining conversions may run again.
  header.put_FormatVersion(kOldestConvertedFormat);
  Flush();
}

}  // namespace tqr
