#include "zkernel/sql/render/table_json.h"

#include <string>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/sql/render/json_forms.h"

namespace tqr {

using zsql::AppendJsonFieldCell;
using zsql::AppendJsonString;

Dumper_JSON_Table_To_String::Dumper_JSON_Table_To_String(smart_ptr<ArrayOfTableOrAlias> tables,
                                                         smart_ptr<I_Table> table)
    : Dumper_JSON_Writer(nullptr, true, kOS_Default), mTables(std::move(tables)), mTable(std::move(table)) {
  if (!mTable) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "JSON rendering without a table");
  mIndirect = dynamic_cast<Table_Indirect*>(mTable.get());
  if (mIndirect) mIndirectHold = mTable;
}

String Dumper_JSON_Table_To_String::GetTableAlias() const {
  String name(u"Result_Table");
  if (mTables && mTables->get_Count() > 0) {
    smart_ptr<TableOrAlias> const& first = mTables->get_ItemAt(1);
    I_Table const* base = mIndirect ? mIndirect->get_BaseTable().get() : mTable.get();
    if (first && first->get_Table() && first->get_Table().get() == base) name = first->get_Name();
  }
  return name;
}

void Dumper_JSON_Table_To_String::BuildSchemaOnlyJSON(bool withCount) {
  mBuffer.clear();
  WriteAscii("{");
  WriteNewLine();
  put_Level(1);
  WriteIndent();
  WriteTableSchema(withCount);
  put_Level(0);
  WriteNewLine();
  WriteAscii("}");
}

void Dumper_JSON_Table_To_String::BuildDataOnlyJSON() {
  mBuffer.clear();
  WriteAscii("{");
  WriteNewLine();
  put_Level(1);
  WriteIndent();
  WriteTableDataRows();
  put_Level(0);
  WriteNewLine();
  WriteAscii("}");
}

void Dumper_JSON_Table_To_String::BuildAutoJSON() {
  if (mIndirect && mIndirect->get_IsJoin()) return;
  BuildSeparatedSchemaJSON();
}

void Dumper_JSON_Table_To_String::Build_JSON_(bool separated) {
  WriteAscii("{");
  WriteNewLine();
  LevelInc();
  WriteIndent();
  WriteAscii("\"name\": ");
  AppendJsonString(GetTableAlias(), mBuffer);
  // The comma goes with what follows, so that a table without fields or
  // records still gives valid JSON.
  if (separated) {
    uint32_t const length = static_cast<uint32_t>(mBuffer.length());
    WriteAscii(",");
    if (!WriteTableSchema(false)) {
      mBuffer.remove(static_cast<int>(length));
    } else if (mTable->FirstRecord()) {
      WriteAscii(",");
      WriteNewLine();
      WriteTableDataRows();
    }
  } else {
    uint32_t const length = static_cast<uint32_t>(mBuffer.length());
    WriteAscii(",");
    if (!WriteTableData()) mBuffer.remove(static_cast<int>(length));
  }
  LevelDec();
  WriteNewLine();
  WriteAscii("}");
}

bool Dumper_JSON_Table_To_String::WriteTableSchema(bool withCount) {
  uint16_t const count = mTable->get_FieldCount();
  if (count == 0) return false;
  if (withCount) {
    WriteNewLine();
    WriteIndent();
    WriteAscii("\"recordCount\": \"");
    auto const* ex = dynamic_cast<I_TableEx const*>(mTable.get());
    WriteAscii(std::to_string(ex ? ex->get_RecordCount() : 0).c_str());
    WriteAscii("\",");
  }
  WriteNewLine();
  WriteIndent();
  WriteAscii("\"fields\": [");
  for (uint16_t i = 1; i <= count; ++i) {
    if (i > 1) WriteAscii(",");
    smart_ptr<I_Field> field = mTable->get_Field(i);
    AppendJsonString(field ? field->get_Name() : String(), mBuffer);
  }
  WriteAscii("]");
  return true;
}

bool Dumper_JSON_Table_To_String::WriteTableDataRows() {
  if (mTable->get_FieldCount() == 0 || !mTable->FirstRecord()) return false;
  WriteIndent();
  WriteAscii("\"records\": [");
  WriteNewLine();
  LevelInc();
  WriteIndent();
  WriteRecordAsArray();
  while (mTable->NextRecord()) {
    WriteAscii(",");
    WriteNewLine();
    WriteIndent();
    WriteRecordAsArray();
  }
  LevelDec();
  WriteNewLine();
  WriteIndent();
  WriteAscii("]");
  return true;
}

void Dumper_JSON_Table_To_String::WriteRecordAsArray() {
  WriteAscii("[");
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
    if (i > 1) WriteAscii(",");
    AppendJsonFieldCell(mTable->get_Field(i).get(), mBuffer);
  }
  WriteAscii("]");
}

bool Dumper_JSON_Table_To_String::WriteTableData() {
  if (mTable->get_FieldCount() == 0 || !mTable->FirstRecord()) return false;
  uint32_t number = 0;
  do {
    ++number;
    if (number > 1) WriteAscii(",");
    WriteNewLine();
    AppendJsonString(String(("record" + std::to_string(number)).c_str()), mBuffer);
    WriteAscii(": {");
    LevelInc();
    WriteNewLine();
    WriteRecordAsMembers();
    WriteNewLine();
    WriteAscii("}");
    LevelDec();
  } while (mTable->NextRecord());
  return true;
}

void Dumper_JSON_Table_To_String::WriteRecordAsMembers() {
  for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
    if (i > 1) WriteAscii(",");
    smart_ptr<I_Field> field = mTable->get_Field(i);
    AppendJsonString(field ? field->get_Name() : String(), mBuffer);
    WriteAscii(": ");
    AppendJsonFieldCell(field.get(), mBuffer);
  }
}

}  // namespace tqr
