// The XML rendering of a table, typically a query's result, built whole in
// the writer's buffer: always formatted, CR LF line breaks, one tab a level.
//
// FOR XML's forms give one line or element per record: RAW names the
// element ROW, AUTO after the first of the query's tables (alias, else name;
// "No_Table" without one). A field is an attribute ( a="1") or, with
// ELEMENTS, a child element (<a>1</a>); NULL is written NULL, an empty text
// gives a="" or <a />, binaries their hex dump. Over a join, AUTO nests the
// tables in join order: consecutive rows of one record of a table share one
// element, and the fields of each table go to its element; a field that
// comes from no one table (an expression) goes to the innermost table's,
// which each row opens, so that no row's value is left out.
//
// The REST forms put everything under one root element named after the
// table ("ZarquineCursor" without a name): <structure> with one
// <field name='...'/> per field, and <data> with one <ROW> per record.
//
// Texts and names are escaped for XML; element names that are no XML names
// take the code-point escapes of the client renderings (xml_forms.h). With
// CDATA and ELEMENTS both set, a text holding a character XML forbids goes
// into a CDATA section, unescaped (xml_forms.h).
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/catalog/database/dumper.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;
class Table_Indirect;

// The number of the joined table, counted from 1, whose element FOR XML AUTO
// writes a column of `table` in; 0 when `table` is not over a join.
uint32_t XmlAutoTableOfColumn(I_Table& table, I_Field& column);

class Dumper_XML_Table_To_String final : public Dumper_XML_Writer {
 public:
  enum WriteFieldValueMode : uint8_t { kElement = 0, kAttribute = 1 };

  // `tables` may be null; the table must not be.
  Dumper_XML_Table_To_String(smart_ptr<ArrayOfTableOrAlias> tables, smart_ptr<I_Table> table, bool elements,
                             bool cdata);
  // The REST forms' renderer: no tables, elements and CDATA both set.
  explicit Dumper_XML_Table_To_String(smart_ptr<I_Table> table);

  void DoDump(smart_ptr<I_Dumpable>) override {}
  void LoadDump(smart_ptr<I_Dumpable>) override {}

  // None of these empties the buffer first.
  void BuildStructureAndDataXML();
  void BuildStructureXML();
  void BuildDataXML();
  void BuildRawXML();
  void BuildAutoXML();

  String const& GetBuffer() const { return get_Buffer(); }

 private:
  String RootName() const;
  // The root element around what `body` writes one level below it.
  void WriteUnderRoot(std::function<void()> const& body);
  void WriteOpenLine(char const* tag);
  void WriteCloseLine(char const* tag);
  // The same for an element name already escaped.
  void WriteCloseLine(String const& element);
  void WriteFieldStructureLines();
  void WriteDataRows();
  // Every record as one element named `name`.
  void WriteRows(String const& name, WriteFieldValueMode mode);
  void WriteRecordFields(WriteFieldValueMode mode, uint32_t joinTable);
  void WriteJoinRows(WriteFieldValueMode mode);
  // `parentOpens` / `parentCloses`: the element of the table before opens
  // in this row / closes after it (for table 1: the first / the last row).
  void WriteJoinTable(uint32_t table, uint32_t tableCount, WriteFieldValueMode mode, bool parentOpens,
                      bool parentCloses);
  // The name of the joined table's elements: the query's alias for it.
  String JoinTableName(uint32_t table) const;
  void WriteFieldValue(I_Field& field, WriteFieldValueMode mode);
  void WriteFieldValue_Prefix(String const& name, WriteFieldValueMode mode);
  void WriteFieldValue_Sufix(String const& name, WriteFieldValueMode mode, bool empty);
  // Answers whether nothing was written (an empty value).
  bool WriteValue(I_Value const* value, WriteFieldValueMode mode);
  bool WriteArrayItems(I_Value const& array, WriteFieldValueMode mode);
  void WriteHex(char const* bytes, uint32_t length);

  smart_ptr<ArrayOfTableOrAlias> mTables;
  smart_ptr<I_Table> mTable;
  Table_Indirect* mIndirect = nullptr;
  bool mElements;
  bool mCData;
};

}  // namespace tqr
