#include "zkernel/maintenance/dump/dumpable_xml_table.h"

#include <array>
#include <memory>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zkernel/maintenance/dump/dumpable_xml_field.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

enum ETableTag : int {
  kTagNone = 0,
  kTagBaseObjectDesc = 1,
  kTagBaseObjectData = 2,
  kTagFieldCount = 3,
  kTagFieldDesc = 4,
  kTagCount = 5,
  kTagRecord = 6,
  kTagF = 7,
  kTagLocaleInfo = 8,
  kTagLocaleName = 9,
  kTagStrength = 10,
  kTagCaseFirst = 11,
  kTagCaseLevel = 12,
  kTagIOEncoding = 13,
  kTagStorageEncoding = 14,
  kTagCustomProperty = 15,
  kTagCheckConstraint = 16,
  kTagCompoundIndex = 17,
  kTagFtsIndex = 18,
  kTagKeyValue = 19,
  kTagKv = 20,
};

constexpr std::array<std::u16string_view, 21> kTableTags = {u"",
                                                            u"BaseObjectDesc",
                                                            u"BaseObjectData",
                                                            u"FieldCount",
                                                            u"FieldDesc",
                                                            u"Count",
                                                            u"Record",
                                                            u"f",
                                                            u"LocaleInfo",
                                                            u"LocaleName",
                                                            u"Strength",
                                                            u"CaseFirst",
                                                            u"CaseLevel",
                                                            u"IOEncoding",
                                                            u"StorageEncoding",
                                                            u"CustomProperty",
                                                            u"CheckConstraint",
                                                            u"CompoundIndex",
                                                            u"FtsIndex",
                                                            u"KeyValue",
                                                            u"kv"};

int TableTag(std::u16string_view name) {
  for (size_t i = 1; i < kTableTags.size(); ++i)
    if (kTableTags[i] == name) return static_cast<int>(i);
  return kTagNone;
}

// The collation attributes in the order of their numbers.
constexpr std::array<char const*, 8> kCollationNames = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",       "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};

constexpr int32_t kStrength = 5;
constexpr int32_t kCaseFirst = 2;
constexpr int32_t kCaseLevel = 3;

[[noreturn]] void NotCarried(char const* what) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

}  // namespace

Dumpable_XML_Table::Dumpable_XML_Table(smart_ptr<I_Table> table) : mTable(std::move(table)) {
  if (mTable) mLocalizable = static_cast<I_Localizable*>(mTable->QueryInterface(kIID_Localizable));
}

// ---- writing

void Dumpable_XML_Table::ThrowIfNotCarried(EDumpData content) const {
  if (!mTable) return;
  auto const* table = dynamic_cast<I_TableEx const*>(mTable.get());
  uint32_t const stores = table ? table->get_KeyValueCount() : 0;
  if (content == kDumpStructureOnly || content == kDumpStructureAndRecords) {
    CheckCustomProperties(mTable.get());
    for (uint16_t i = 1, count = mTable->get_FieldCount(); i <= count; ++i)
      CheckCustomProperties(mTable->get_Field(i).get());
    for (uint32_t i = 1; i <= stores; ++i) CheckCustomProperties(table->get_KeyValue(i).get());
  }
  if (content == kDumpStructureAndRecords || content == kDumpRecordsOnly)
    for (uint32_t i = 1; i <= stores; ++i) {
      smart_ptr<I_KeyValue> const store = table->get_KeyValue(i);
      auto const* face = store ? KeyValueExOf(store.get()) : nullptr;
      if (face && !face->get_IsTemporary())
        smart_ptr<Dumpable_XML_KeyValue_Table>(new Dumpable_XML_KeyValue_Table(store))->CheckPairs();
    }
}

void Dumpable_XML_Table::DumpDescription(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mTable) return;
  mDumper = xml;
  ThrowIfNotCarried(kDumpStructureOnly);
  auto const* table = dynamic_cast<Table const*>(mTable.get());
  ETableKind const kind = table ? table->get_TableKind() : kTblPermanent;
  String const kindText = kind == kTblPermanent ? String(u"Permanent")
                          : kind == kTblSystem  ? String(u"System")
                                                : String();
  StXmlElement element(*xml, "BaseObjectDesc", "Name", XmlEscaped(mTable->get_Name()), "TableKind", kindText);
  StDumperLevel level(*xml);
  uint16_t const count = mTable->get_FieldCount();
  WriteProperty(*xml, "FieldCount", static_cast<int32_t>(count));
  WriteLocaleInfo(*xml);
  WriteCustomProperties(*xml, mTable.get());
  xml->Flush();
  for (uint16_t i = 1; i <= count; ++i) {
    smart_ptr<Dumpable_XML_Field> field(new Dumpable_XML_Field(mTable->get_Field(i)));
    field->DumpDescription(*xml);
  }
  if (table) WriteCheckConstraints(*xml, *table);
  if (table) WriteCompoundIndexes(*xml, *table);
  WriteFullTextIndexes(*xml);
  auto const* tableEx = dynamic_cast<I_TableEx const*>(mTable.get());
  WriteProperty(*xml, "KeyValueCount", tableEx ? tableEx->get_KeyValueCount() : 0u);
  WriteKeyValues(*xml, false);
}

void Dumpable_XML_Table::WriteFullTextIndexes(Dumper_XML& dumper) {
  auto* tableEx = dynamic_cast<I_TableEx*>(mTable.get());
  smart_ptr<I_Storage> storage = tableEx ? tableEx->get_TableStorage() : nullptr;
  if (!storage) return;
  for (FtsCatalog::Definition const& definition : FtsCatalog(storage).LoadEntries()) {
    std::vector<String> names;
    for (uint16_t id : definition.fieldIds)
      if (smart_ptr<I_Field> const field = tableEx->GetFieldByID(id)) names.push_back(field->get_Name());
    if (names.empty()) continue;
    dumper.WriteIndent();
    dumper.WriteAscii("<FtsIndex Name=\"");
    dumper.Write(XmlEscaped(FtsTextOfUtf8(definition.name)));
    dumper.WriteAscii("\" FieldCount=\"");
    String count;
    count.addUInt(static_cast<uint32_t>(names.size()));
    dumper.Write(count);
    for (size_t i = 0; i < names.size(); ++i) {
      String attribute(u"\" Field");
      attribute.addUInt(static_cast<uint32_t>(i + 1));
      attribute += u"=\"";
      dumper.Write(attribute);
      dumper.Write(XmlEscaped(names[i]));
    }
    dumper.WriteAscii("\" Analyzer=\"");
    dumper.Write(XmlEscaped(FtsTextOfUtf8(definition.analyzer)));
    dumper.WriteAscii("\" Language=\"");
    dumper.Write(XmlEscaped(FtsTextOfUtf8(definition.language)));
    dumper.WriteAscii("\">");
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("</FtsIndex>");
    dumper.WriteNewLine();
    dumper.Flush();
  }
}

void Dumpable_XML_Table::WriteKeyValues(Dumper_XML& dumper, bool data) {
  auto const* table = dynamic_cast<I_TableEx const*>(mTable.get());
  for (uint32_t i = 1, count = table ? table->get_KeyValueCount() : 0; i <= count; ++i) {
    smart_ptr<I_KeyValue> const store = table->get_KeyValue(i);
    auto const* face = store ? KeyValueExOf(store.get()) : nullptr;
    // A temporary store is counted but never written.
    if (!face || face->get_IsTemporary()) continue;
    smart_ptr<Dumpable_XML_KeyValue_Table> element(new Dumpable_XML_KeyValue_Table(store));
    if (data)
      element->DumpUserData(dumper);
    else
      element->DumpDescription(dumper);
  }
}

void Dumpable_XML_Table::WriteCheckConstraints(Dumper_XML& dumper, Table const& table) {
  for (uint16_t i = 1; i <= table.get_ConstraintCount(); ++i) {
    I_Constraint const* constraint = table.get_ConstraintAt(i);
    if (!constraint || constraint->get_Kind() != kConstraint_Check || constraint->get_IsTemporary()) continue;
    auto const* check = dynamic_cast<Constraint_Check_Imp const*>(constraint);
    dumper.WriteIndent();
    dumper.WriteAscii("<CheckConstraint Name=\"");
    dumper.Write(XmlEscaped(constraint->get_Name()));
    dumper.WriteAscii(constraint->get_Level() != kConstraintLevel_Column ? "\" Level=\"Table\" Text=\""
                                                                         : "\" Level=\"Field\" Text=\"");
    dumper.Write(XmlEscaped(check ? check->get_CheckText() : String()));
    dumper.WriteAscii("\">");
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("</CheckConstraint>");
    dumper.WriteNewLine();
    dumper.Flush();
  }
}

void Dumpable_XML_Table::WriteCompoundIndexes(Dumper_XML& dumper, Table const& table) {
  for (uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i) {
    auto const* index = dynamic_cast<Index_Imp const*>(table.get_CompoundIndex(i).get());
    if (!index) continue;
    String fields;
    for (uint32_t k = 1; k <= index->get_FieldCount(); ++k) {
      if (I_Field const* field = index->get_Field(k)) fields += field->get_Name();
      fields += u",";
    }
    dumper.WriteIndent();
    dumper.WriteAscii("<CompoundIndex Name=\"");
    dumper.Write(XmlEscaped(index->get_Name()));
    dumper.WriteAscii(index->get_IsUniqueIndex() ? "\" Unique=\"True\" Fields=\""
                                                 : "\" Unique=\"False\" Fields=\"");
    dumper.Write(XmlEscaped(fields));
    dumper.WriteAscii("\">");
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("</CompoundIndex>");
    dumper.WriteNewLine();
    dumper.Flush();
  }
}

void Dumpable_XML_Table::WriteLocaleInfo(Dumper_XML& dumper) {
  if (!mLocalizable || !mLocalizable->get_HasOwnSettings()) return;
  StXmlElement element(dumper, "LocaleInfo");
  if (mLocalizable->get_HasOwnLocale()) {
    char const* const name = mLocalizable->get_LocaleName();
    WriteProperty(dumper, "LocaleName", XmlEscaped(String(name ? name : "")));
  }
  if (mLocalizable->get_HasOwnCollationAttributes()) {
    StXmlElement attributes(dumper, "CollationAttributes");
    StDumperLevel level(dumper);
    for (int32_t i = 0; i < static_cast<int32_t>(kCollationNames.size()); ++i)
      if (mLocalizable->get_HasOwnCollationAttribute(i))
        WriteProperty(dumper, kCollationNames[static_cast<size_t>(i)],
                      static_cast<uint32_t>(mLocalizable->get_CollationAttribute(i)));
  }
  if (mLocalizable->get_HasOwnIOConverter())
    WriteProperty(dumper, "IOEncoding", XmlEscaped(mLocalizable->get_IOEncoding()));
  if (mLocalizable->get_HasOwnStorageConverter())
    WriteProperty(dumper, "StorageEncoding", XmlEscaped(mLocalizable->get_StorageEncoding()));
}

void Dumpable_XML_Table::DumpUserData(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mTable) return;
  mDumper = xml;
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  StXmlElement element(*xml, "BaseObjectData", "Name", XmlEscaped(mTable->get_Name()));
  StDumperLevel level(*xml);
  WriteProperty(*xml, "RecordCount", table ? table->get_RecordCount() : 0u);
  xml->Flush();
  bool const force = mTable->get_ForceRead();
  mTable->put_ForceRead(true);
  try {
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) WriteRecord(*xml);
  } catch (...) {
    mTable->put_ForceRead(force);
    throw;
  }
  mTable->put_ForceRead(force);
  WriteKeyValues(*xml, true);
}

void Dumpable_XML_Table::WriteRecord(Dumper_XML& dumper) {
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  StXmlElement element(dumper, "Record");
  StDumperLevel level(dumper);
  dumper.WriteIndent();
  dumper.WriteAscii("<f n=\"RecID\">");
  String id;
  id.addUInt(table ? table->get_RecID() : 0);
  dumper.Write(id);
  dumper.WriteAscii("</f>");
  dumper.WriteNewLine();
  dumper.Flush();
  for (uint16_t i = 1, count = mTable->get_FieldCount(); i <= count; ++i) {
    smart_ptr<I_Field> const field = mTable->get_Field(i);
    if (!field || field->get_IsMethod()) continue;
    smart_ptr<Dumpable_XML_Field> value(new Dumpable_XML_Field(field));
    value->DumpUserData(dumper);
  }
}

// ---- loading

void Dumpable_XML_Table::OnStartElement(std::u16string_view name, XmlAttributes const& attributes) {
  mTag = TableTag(name);
  switch (mTag) {
    case kTagFieldDesc: {
      String const fieldName = Attribute(attributes, 1, name);
      mTag = kTagNone;
      mDumper->PushHandler(smart_ptr<Dumpable_XML>(new Dumpable_XML_Field(mTable, fieldName)));
      break;
    }
    case kTagRecord:
      mTable->SetBlank(kValueAccess_ForAdd);
      mDumpedRecID.reset();
      break;
    case kTagF:
      mFieldName = Attribute(attributes, 1, name);
      break;
    case kTagCustomProperty:
      Attribute(attributes, 1, name);
      AddCustomProperty(*mDumper, mTable.get(), attributes.mNames[0], attributes.mValues[0]);
      break;
    case kTagCheckConstraint:
      CreateCheckConstraint(Attribute(attributes, 1, name), Attribute(attributes, 2, name),
                            Attribute(attributes, 3, name));
      break;
    case kTagCompoundIndex:
      CreateCompoundIndex(Attribute(attributes, 1, name), Attribute(attributes, 2, name),
                          Attribute(attributes, 3, name));
      break;
    case kTagFtsIndex:
      CreateFullTextIndex(attributes, name);
      break;
    case kTagKeyValue: {
      String const storeName = Attribute(attributes, 1, name);
      bool const compressed = Attribute(attributes, 2, name).parseUInt() != 0;
      mTag = kTagNone;
      mDumper->PushHandler(
          smart_ptr<Dumpable_XML>(new Dumpable_XML_KeyValue_Table(mTable, storeName, compressed)));
      break;
    }
    case kTagKv: {
      auto const* table = dynamic_cast<I_TableEx const*>(mTable.get());
      String const storeName = Attribute(attributes, 1, name);
      smart_ptr<I_KeyValue> const store = table ? table->get_KeyValue(storeName) : nullptr;
      mTag = kTagNone;
      // The pair of a store the table does not have goes with all it holds.
      if (store)
        mDumper->PushHandler(smart_ptr<Dumpable_XML>(new Dumpable_XML_KeyValue_Table(store, &mRecIDs)));
      else
        mDumper->PushHandler(smart_ptr<Dumpable_XML>(new IgnoreHandler(name)));
      break;
    }
    case kTagNone:
      // An element the table does not know goes with all it holds; the
      // collation attributes hold the values the locale takes.
      if (name != u"CollationAttributes")
        mDumper->PushHandler(smart_ptr<Dumpable_XML>(new IgnoreHandler(name)));
      break;
    default:
      break;
  }
}

void Dumpable_XML_Table::OnCharacterData(std::u16string_view text) {
  if (mTag == kTagF || (mTag >= kTagLocaleName && mTag <= kTagStorageEncoding)) AppendText(text);
}

void Dumpable_XML_Table::OnEndElement(std::u16string_view name) {
  int const tag = mTag != kTagNone ? mTag : TableTag(name);
  switch (tag) {
    case kTagBaseObjectDesc: {
      smart_ptr<Dumpable_XML_Table> const self(this);
      mDumper->PopHandler();
      break;
    }
    case kTagBaseObjectData: {
      smart_ptr<Dumpable_XML_Table> const self(this);
      mRecIDs.clear();
      RebuildTableFullText(mTable.get());
      mDumper->PopHandler();
      break;
    }
    case kTagRecord: {
      uint32_t const made = mTable->AddRecord();
      if (mDumpedRecID) mRecIDs[*mDumpedRecID] = made;
      mDumpedRecID.reset();
      break;
    }
    case kTagF:
      SetFieldValue();
      break;
    case kTagLocaleName:
      if (mLocalizable) mLocalizable->put_LocaleName(mText);
      break;
    case kTagIOEncoding:
      if (mLocalizable) mLocalizable->put_IOEncoding(mText);
      break;
    case kTagStorageEncoding:
      if (mLocalizable) mLocalizable->put_StorageEncoding(mText);
      break;
    case kTagStrength:
    case kTagCaseFirst:
    case kTagCaseLevel: {
      int32_t const attribute = tag == kTagStrength    ? kStrength
                                : tag == kTagCaseFirst ? kCaseFirst
                                                       : kCaseLevel;
      String text(mText);
      if (mLocalizable) mLocalizable->put_CollationAttribute(attribute, text.trim().parseInt());
      break;
    }
    default:
      break;
  }
  mTag = kTagNone;
  mText.clear();
}

void Dumpable_XML_Table::CreateCheckConstraint(String const& name, String const& level, String const& text) {
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  if (!table) NotCarried("check constraints of this kind of table");
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), text)));
  smart_ptr<I_Constraint> made =
      CreateConstraint(smart_ptr<I_TableEx>(table), name, kConstraint_Check,
                       level.caseCompare("Field", -1) == 0 ? kConstraintLevel_Column : kConstraintLevel_Table,
                       false, smart_ptr<const I_PropertyContainer>(properties.get()));
  // Stored with the table's schema, as a check made by a statement is: a
  // check only listed would be gone when the database opens again.
  if (auto* own = dynamic_cast<Table*>(table)) own->RegisterConstraint(made);
}

void Dumpable_XML_Table::CreateFullTextIndex(XmlAttributes const& attributes, std::u16string_view name) {
  uint32_t const count = Attribute(attributes, 2, name).parseUInt();
  Attribute(attributes, size_t{count} + 4, name);
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  FtsManager::CreateIndexRequest request;
  for (uint32_t i = 0; i < count; ++i) {
    StWarningsModeSaver quiet;
    I_Field* field = table ? table->FindField(attributes.mValues[i + 2]) : nullptr;
    if (!field) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR);
    request.fields.push_back(smart_ptr<I_Field>(field));
  }
  request.name = FtsUtf8OfText(attributes.mValues[0]);
  // An older dump names no analyzer: the index takes the defaults.
  if (std::string analyzer = FtsUtf8OfText(attributes.mValues[count + 2]); !analyzer.empty())
    request.analyzer = std::move(analyzer);
  if (std::string language = FtsUtf8OfText(attributes.mValues[count + 3]); !language.empty())
    request.language = std::move(language);
  FtsManager manager{smart_ptr<I_TableEx>(table)};
  manager.CreateIndex(std::move(request));
}

void Dumpable_XML_Table::CreateCompoundIndex(String const& name, String const& unique, String const& list) {
  auto* table = dynamic_cast<Table*>(mTable.get());
  if (!table) NotCarried("compound indexes of this kind of table");
  // Each name is ended by a comma; text after the last comma is no name.
  std::vector<I_Field*> fields;
  std::u16string_view const text(list.c_str() ? list.c_str() : u"", static_cast<size_t>(list.length()));
  for (size_t start = 0, comma = text.find(u','); comma != text.npos;
       start = comma + 1, comma = text.find(u',', start)) {
    String const fieldName(text.data() + start, static_cast<int>(comma - start));
    I_Field* field = nullptr;
    for (uint16_t i = 1, count = mTable->get_FieldCount(); i <= count && !field; ++i) {
      smart_ptr<I_Field> const candidate = mTable->get_Field(i);
      if (candidate && candidate->get_Name() == fieldName) field = candidate.get();
    }
    if (!field) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR);
    fields.push_back(field);
  }
  table->CreateCompoundIndex(name, fields, unique.caseCompare("True", -1) == 0);
}

void Dumpable_XML_Table::SetFieldValue() {
  StWarningsModeSaver quiet;
  // Only the user's fields take values: the record id of the dumped
  // database and the system fields stay the table's own.
  I_Field* field = nullptr;
  for (uint16_t i = 1, count = mTable->get_FieldCount(); i <= count && !field; ++i) {
    smart_ptr<I_Field> const candidate = mTable->get_Field(i);
    if (candidate && candidate->get_Name() == mFieldName) field = candidate.get();
  }
  if (!field && mFieldName == String(u"RecID")) {
    // The record's number in the dumped table, for the pairs of its stores.
    String text(mText);
    text.trim();
    bool digits = !text.isEmpty() && text.length() <= 10;
    for (int32_t i = 0; digits && i < text.length(); ++i)
      digits = text.charAt(i) >= u'0' && text.charAt(i) <= u'9';
    if (digits) mDumpedRecID = text.parseULLong();
    return;
  }
  if (!field || field->get_IsMethod()) return;
  uint32_t const type = field->get_Type();
  auto* ex = static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kInterfaceId));
  if (!ex || type == kTypeObjectPtr || type == kTypeRecID || type == kTypeOID) return;
  if (type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeVariant || type == kTypeArray ||
      type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie) {
    uint32_t length = static_cast<uint32_t>(mText.length());
    std::unique_ptr<uint8_t[]> bytes(DataFromHexString(mText.c_str() ? mText.c_str() : u"", length));
    auto const* first = reinterpret_cast<char const*>(bytes.get());
    if (type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie) {
      auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId));
      if (blob) blob->WriteData(first ? first : "", first ? length : 0);
      return;
    }
    I_Value* const value = ex->get_ValueForUpdate(kValueAccess_ForAdd);
    if (first)
      value->put_String(first, first + length);
    else
      value->put_String("", "");
    return;
  }
  String text(mText);
  // Texts stand as written; the other kinds may carry blanks around them.
  if (type != kTypeString && type != kTypeVarChar && type != kTypeText) text.trim();
  text.removeXmlEncoding();
  ex->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(text);
}

}  // namespace tqr
