// The JSON rendering of a table, typically a query's result, built whole in
// the writer's buffer: always formatted, with CR LF line breaks and one tab a
// level. The named form (FOR JSON, and the REST interface's whole result) is
//
//   {
//   	"name": "t",
//   	"fields": ["a","b"],
//   	"records": [
//   		[1,"x"],
//   		[2,"y"]
//   	]
//   }
//
// with no "records" member when the table has no record, and neither
// "fields" nor "records" when it has no field. The name is "Result_Table",
// unless the first of the query's tables is the table the result is over;
// then that entry's alias, else its table's name. Cells take the native JSON
// forms of the client renderings (json_forms.h), so the text is valid JSON
// whatever the columns hold; a member is followed by a comma only when
// another one follows.
#pragma once

#include "zkernel/catalog/database/dumper.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Table_Indirect;

class Dumper_JSON_Table_To_String final : public Dumper_JSON_Writer {
 public:
  // `tables` may be null; the table must not be.
  Dumper_JSON_Table_To_String(smart_ptr<ArrayOfTableOrAlias> tables, smart_ptr<I_Table> table);

  // Each empties the buffer first but the named forms, which append.
  // {"recordCount": "n", "fields": [...]} (the count a JSON string) or the
  // fields alone.
  void BuildSchemaOnlyJSON(bool withCount);
  // {"records": [...]}.
  void BuildDataOnlyJSON();
  // The named object with the fields and the records.
  void BuildSeparatedSchemaJSON() { Build_JSON_(true); }
  // The named object with one member per record, "record1", "record2", ...,
  // each an object of the record's fields.
  void BuildRawJSON() { Build_JSON_(false); }
  // The separated form; over a join nothing is written.
  void BuildAutoJSON();
  void Build_JSON_(bool separated);

  String const& GetBuffer() const { return get_Buffer(); }
  String GetTableAlias() const;

 private:
  // Each answers whether it wrote anything.
  bool WriteTableSchema(bool withCount);
  bool WriteTableDataRows();
  bool WriteTableData();
  void WriteRecordAsArray();
  void WriteRecordAsMembers();

  smart_ptr<ArrayOfTableOrAlias> mTables;
  smart_ptr<I_Table> mTable;
  // The table seen as indirect, when it is one.
  smart_ptr<I_Table> mIndirectHold;
  Table_Indirect* mIndirect = nullptr;
};

}  // namespace tqr
