#include "zkernel/sql/render/table_xml.h"

#include <functional>
#include <string>

#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/strings/xml_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/sql/blob_data.h"
#include "zshared/values/sql/render/xml_forms.h"

namespace tqr {

using zsql::AppendXmlElementName;
using zsql::AppendXmlText;

namespace {

bool IsXmlBlobKind(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

bool IsXmlTextKind(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

bool IsXmlBinaryKind(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypePicture || type == kTypeSound ||
         type == kTypeMovie;
}

}  // namespace

uint32_t XmlAutoTableOfColumn(I_Table& table, I_Field& column) {
  auto* indirect = dynamic_cast<Table_Indirect*>(&table);
  if (!indirect || !indirect->get_IsJoin()) return 0;
  auto* own = dynamic_cast<I_FieldEx*>(&column);
  int32_t index = own ? own->get_JoinColumnIndex() : 0;
  if (index <= 0)
    if (auto* base = dynamic_cast<I_FieldEx*>(indirect->get_BaseFieldOf(&column)))
      index = base->get_JoinColumnIndex();
  if (index > 0) return static_cast<uint32_t>(index);
  // An expression's value is one row's: the innermost table's element is
  // the one each row opens.
  auto const* join = dynamic_cast<Table_Join const*>(indirect->get_BaseTable().get());
  return join && join->get_SourceCount() > 0 ? join->get_SourceCount() : 1;
}

Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(smart_ptr<ArrayOfTableOrAlias> tables,
                                                       smart_ptr<I_Table> table, bool elements, bool cdata)
    : Dumper_XML_Writer(nullptr, true, kOS_Default),
      mTables(std::move(tables)),
      mTable(std::move(table)),
      mElements(elements),
      mCData(cdata) {
  if (!mTable) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "XML rendering without a table");
  mIndirect = dynamic_cast<Table_Indirect*>(mTable.get());
}

Dumper_XML_Table_To_String::Dumper_XML_Table_To_String(smart_ptr<I_Table> table)
    : Dumper_XML_Table_To_String(nullptr, std::move(table), true, true) {}

// ---- the REST forms

String Dumper_XML_Table_To_String::RootName() const {
  String const& name = mTable->get_Name();
  return name.isEmpty() ? String(u"ZarquineCursor") : name;
}

void Dumper_XML_Table_To_String::WriteOpenLine(char const* tag) {
  WriteIndent();
  WriteAscii("<");
  WriteAscii(tag);
  WriteAscii(">");
  WriteNewLine();
}

void Dumper_XML_Table_To_String::WriteCloseLine(char const* tag) {
  WriteIndent();
  WriteAscii("</");
  WriteAscii(tag);
  WriteAscii(">");
  WriteNewLine();
}

void Dumper_XML_Table_To_String::WriteCloseLine(String const& element) {
  WriteIndent();
  WriteAscii("</");
  Write(element);
  WriteAscii(">");
  WriteNewLine();
}

void Dumper_XML_Table_To_String::WriteFieldStructureLines() {
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = mTable->get_Field(i);
    WriteIndent();
    WriteAscii("<field name='");
    // The attribute is in apostrophes, which the escaping leaves alone.
    String name = field ? field->get_Name() : String();
    String escaped;
    AppendXmlText(name, escaped);
    String quoted;
    for (int c = 0; c < escaped.length(); ++c)
      if (escaped.c_str()[c] == u'\'')
        quoted += u"&apos;";
      else
        quoted += escaped.c_str()[c];
    Write(quoted);
    WriteAscii("'/>");
    WriteNewLine();
  }
}

void Dumper_XML_Table_To_String::WriteDataRows() {
  if (!mTable->FirstRecord()) return;
  do {
    WriteOpenLine("ROW");
    LevelInc();
    WriteRecordFields(kElement, 0);
    LevelDec();
    WriteCloseLine("ROW");
  } while (mTable->NextRecord());
}

void Dumper_XML_Table_To_String::WriteUnderRoot(std::function<void()> const& body) {
  String root;
  AppendXmlElementName(RootName(), root);
  std::string const rootUtf8 = root.getBufferUtf8();
  put_Level(0);
  WriteOpenLine(rootUtf8.c_str());
  put_Level(1);
  body();
  put_Level(0);
  WriteCloseLine(rootUtf8.c_str());
}

void Dumper_XML_Table_To_String::BuildStructureAndDataXML() {
  WriteUnderRoot([this] {
    WriteOpenLine("structure");
    put_Level(2);
    WriteFieldStructureLines();
    put_Level(1);
    WriteCloseLine("structure");
    WriteOpenLine("data");
    put_Level(2);
    WriteDataRows();
    put_Level(1);
    WriteCloseLine("data");
  });
}

void Dumper_XML_Table_To_String::BuildStructureXML() {
  WriteUnderRoot([this] { WriteFieldStructureLines(); });
}

void Dumper_XML_Table_To_String::BuildDataXML() {
  WriteUnderRoot([this] { WriteDataRows(); });
}

// ---- FOR XML

void Dumper_XML_Table_To_String::BuildRawXML() {
  WriteRows(String(u"ROW"), mElements ? kElement : kAttribute);
}

void Dumper_XML_Table_To_String::BuildAutoXML() {
  WriteFieldValueMode const mode = mElements ? kElement : kAttribute;
  if (mIndirect && mIndirect->get_IsJoin()) {
    WriteJoinRows(mode);
    return;
  }
  if (!mTables) {
    BuildRawXML();
    return;
  }
  String name(u"No_Table");
  if (mTables->get_Count() > 0 && mTables->get_ItemAt(1)) name = mTables->get_ItemAt(1)->get_Name();
  WriteRows(name, mode);
}

void Dumper_XML_Table_To_String::WriteRows(String const& name, WriteFieldValueMode mode) {
  if (!mTable->FirstRecord()) return;
  String element;
  AppendXmlElementName(name, element);
  do {
    WriteIndent();
    WriteAscii("<");
    Write(element);
    if (mode == kElement) {
      WriteAscii(">");
      WriteNewLine();
      LevelInc();
      WriteRecordFields(kElement, 0);
      LevelDec();
      WriteAscii("</");
      Write(element);
      WriteAscii(">");
    } else {
      WriteRecordFields(kAttribute, 0);
      WriteAscii(" />");
    }
    WriteNewLine();
  } while (mTable->NextRecord());
}

void Dumper_XML_Table_To_String::WriteRecordFields(WriteFieldValueMode mode, uint32_t joinTable) {
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = mTable->get_Field(i);
    if (!field) continue;
    if (joinTable != 0 && XmlAutoTableOfColumn(*mTable, *field) != joinTable) continue;
    WriteFieldValue(*field, mode);
  }
}

String Dumper_XML_Table_To_String::JoinTableName(uint32_t table) const {
  // A join of the query's own FROM list joins its tables in the order of the
  // query's aliases; the join itself knows only their tables, which a table
  // joined to itself holds twice.
  auto const* join = dynamic_cast<Table_Join const*>(mIndirect->get_BaseTable().get());
  if (mTables && join && mTables->get_Count() == join->get_SourceCount() && table <= mTables->get_Count())
    if (smart_ptr<TableOrAlias> const& entry = mTables->get_ItemAt(table);
        entry && entry->get_Table() &&
        dynamic_cast<Table*>(entry->get_Table().get()) == join->get_SourceTable(table))
      return entry->get_Name();
  return mIndirect->get_JoinTableName(table);
}

void Dumper_XML_Table_To_String::WriteJoinRows(WriteFieldValueMode mode) {
  if (!mTable->FirstRecord()) return;
  uint32_t tableCount = 1;
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = mTable->get_Field(i))
      tableCount = std::max(tableCount, XmlAutoTableOfColumn(*mTable, *field));
  // The row before the first and the row after the last read as RecID 0,
  // as does a table an outer join left out of a row: the ends are told
  // apart here, so that such a row's element is opened and closed too.
  uint32_t const rowCount = mIndirect->get_RecordCount();
  uint32_t row = 0;
  do {
    ++row;
    WriteJoinTable(1, tableCount, mode, row == 1, row >= rowCount);
  } while (mTable->NextRecord());
}

void Dumper_XML_Table_To_String::WriteJoinTable(uint32_t table, uint32_t tableCount, WriteFieldValueMode mode,
                                                bool parentOpens, bool parentCloses) {
  // A record nests inside its parent's element: a new parent element opens
  // a new one even when the record repeats the previous row's.
  uint32_t const current = mIndirect->get_JoinRecID(table);
  bool const opens = parentOpens || current != mIndirect->get_PrevJoinRecID(table);
  bool const closes = parentCloses || current != mIndirect->get_NextJoinRecID(table);
  String element;
  AppendXmlElementName(JoinTableName(table), element);
  if (mode == kElement) {
    if (opens) {
      WriteIndent();
      WriteAscii("<");
      Write(element);
      WriteAscii(">");
      WriteNewLine();
      LevelInc();
      WriteRecordFields(kElement, table);
    } else {
      LevelInc();
    }
    if (table < tableCount) WriteJoinTable(table + 1, tableCount, mode, opens, closes);
    LevelDec();
    if (closes) WriteCloseLine(element);
    return;
  }
  if (table == tableCount) {
    // A row of the last table whose record repeats the previous row's
    // opened nothing, so it writes nothing either.
    if (!opens) return;
    WriteIndent();
    WriteAscii("<");
    Write(element);
    WriteRecordFields(kAttribute, table);
    WriteAscii(" />");
    WriteNewLine();
    return;
  }
  if (opens) {
    WriteIndent();
    WriteAscii("<");
    Write(element);
    WriteRecordFields(kAttribute, table);
    WriteAscii(">");
    WriteNewLine();
  }
  LevelInc();
  WriteJoinTable(table + 1, tableCount, mode, opens, closes);
  LevelDec();
  if (closes) WriteCloseLine(element);
}

// ---- fields and values

void Dumper_XML_Table_To_String::WriteFieldValue_Prefix(String const& name, WriteFieldValueMode mode) {
  if (mode == kElement) {
    WriteIndent();
    WriteAscii("<");
    AppendXmlElementName(name, mBuffer);
  } else {
    WriteAscii(" ");
    AppendXmlElementName(name, mBuffer);
    WriteAscii("=\"");
  }
}

void Dumper_XML_Table_To_String::WriteFieldValue_Sufix(String const& name, WriteFieldValueMode mode,
                                                       bool empty) {
  if (mode == kAttribute) {
    WriteAscii("\"");
    return;
  }
  if (empty) {
    WriteAscii(" />");
  } else {
    WriteAscii("</");
    AppendXmlElementName(name, mBuffer);
    WriteAscii(">");
  }
  WriteNewLine();
}

void Dumper_XML_Table_To_String::WriteHex(char const* bytes, uint32_t length) {
  Write(DataToHexString(bytes, length, false, 0));
}

void Dumper_XML_Table_To_String::WriteFieldValue(I_Field& field, WriteFieldValueMode mode) {
  String const name = field.get_Name();
  WriteFieldValue_Prefix(name, mode);
  bool empty = false;
  uint32_t const type = field.get_Type();
  if (field.get_IsNull()) {
    if (mode == kElement) WriteAscii(">");
    WriteAscii("NULL");
  } else if (IsXmlBlobKind(type)) {
    auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
    empty = true;
    if (blob)
      zsql::WithBlobData(*blob, [&](char const* bytes, uint32_t length) {
        if (length == 0) return;
        empty = false;
        if (mode == kElement) WriteAscii(">");
        WriteHex(bytes, length);
      });
  } else if (type == kTypeArray) {
    smart_ptr<I_Value> value = field.get_Value();
    empty = !value || WriteArrayItems(*value, mode);
  } else {
    smart_ptr<I_Value> value = field.get_Value();
    empty = WriteValue(value.get(), mode);
  }
  WriteFieldValue_Sufix(name, mode, empty);
}

bool Dumper_XML_Table_To_String::WriteArrayItems(I_Value const& value, WriteFieldValueMode mode) {
  auto const* array = static_cast<I_ValueArray const*>(value.QueryInterface(kIID_I_ValueArray));
  uint32_t const count = array ? array->get_DimSize() : 0;
  if (count == 0) return true;
  if (mode == kAttribute) {
    char const* bytes = value.begin();
    uint32_t const length = bytes ? static_cast<uint32_t>(value.end() - bytes) : 0;
    if (length == 0) return true;
    WriteHex(bytes, length);
    return false;
  }
  WriteAscii(">");
  LevelInc();
  WriteNewLine();
  for (uint32_t i = 1; i <= count; ++i) {
    String const item(std::to_string(i).c_str());
    WriteFieldValue_Prefix(item, kElement);
    smart_ptr<I_Value> itemValue = array->get_ValueAt(i);
    WriteFieldValue_Sufix(item, kElement, WriteValue(itemValue.get(), kElement));
  }
  LevelDec();
  // The field's closing tag starts its own line, indented as its opening.
  WriteIndent();
  return false;
}

bool Dumper_XML_Table_To_String::WriteValue(I_Value const* value, WriteFieldValueMode mode) {
  if (!value || value->get_IsNull() || value->get_Type() == kTypeArray) {
    if (mode == kElement) WriteAscii(">");
    WriteAscii("NULL");
    return false;
  }
  uint32_t const type = value->get_Type();
  if (type == kTypeVariant) {
    auto const* variant = static_cast<I_ValueVariant const*>(value->QueryInterface(kIID_I_ValueVariant));
    smart_ptr<I_Value> held = variant ? variant->get_VariantValue() : nullptr;
    return WriteValue(held.get(), mode);
  }
  if (type == kTypeBLOB) return true;
  if (IsXmlTextKind(type)) {
    String text = value->get_String(-1);
    if (text.isEmpty()) return true;
    if (mode == kElement) WriteAscii(">");
    if (mCData && mElements && ContainInvalidXMLChar(text))
      zsql::AppendXmlCDataSection(text, mBuffer);
    else
      AppendXmlText(text, mBuffer);
    return false;
  }
  if (IsXmlBinaryKind(type)) {
    char const* bytes = value->begin();
    uint32_t const length = bytes ? static_cast<uint32_t>(value->end() - bytes) : 0;
    if (length == 0) return true;
    if (mode == kElement) WriteAscii(">");
    WriteHex(bytes, length);
    return false;
  }
  String text;
  if (type == kTypeFloat || type == kTypeDouble)
    // A real's text form keeps six decimals (1e-10 reads 0.000000): the
    // rendering writes the shortest text that reads back as the same number.
    Value2StringAlg(type, value, 0, text);
  else
    text = value->get_String(-1);
  if (text.isEmpty()) return true;
  if (mode == kElement) WriteAscii(">");
  AppendXmlText(text, mBuffer);
  return false;
}

}  // namespace tqr
