// The SQL dump of a native database, or of one of its tables: a text of
// this system's SQL that recreates the schema, the properties and the data
// when it runs statement by statement (loader_sql.h). The writer reads the
// schema objects themselves, never through SQL.
//
// Layout. EOL is CR LF; SEP the line of 52 dashes; every piece is written as
// it stands. The file begins with the encoding's signature (dump_encoding.h;
// UTF-7's closed, +/v8-, before the dashes that follow it), then
//
//   "-- Zarquine 18 SQL dump --" EOL SEP EOL ";" EOL EOL
//
// and, by the content: structure (1) writes Structure A then Structure B;
// structure and records (2) Structure A, the data, Structure B, then the
// data of the links that are not system links; records (3) the data, then
// those links' data. A whole-database dump of 1 or 2 ends with the triggers.
//
//   Structure A  the database block (CREATE DATABASE IF NOT EXISTS … WITH
//                SET PROPERTY the 18 database properties, its custom
//                properties, USE), the database's key-value stores,
//                sequences (with setval), enumerated types, an empty-body
//                placeholder of every function, and the CREATE [SYSTEM]
//                TABLE block of every permanent and system table with its
//                properties and stores. A table dump writes only its own
//                table block with its constraints and indexes.
//   data         INSERT INTO "t" ("a", "b") VALUES (…); one line per record,
//                values as typed literals (BOOLEAN'true', LONG'5',
//                DATE'…', 'text', FIXEDBINARY'01 02 03⏎', bare numbers
//                of the real kinds, an object pointer as the ordinal of its
//                target record), after the key-value pairs of the database;
//                a table dump sets and restores the database's date format,
//                separators and key delimiter around its rows. In a records-
//                only dump a value naming a row that goes in later is NULL
//                (or the row's own key, or 0 for an object pointer that
//                takes no NULL) in its INSERT, and after every
//                table's rows UPDATE "t" SET "c" = … WHERE "k" = …; gives it
//                its value, "k" a unique column of the row. A row that no
//                unique column names (none fits, or it is NULL) has its
//                INSERT followed by SET @__RecID_<m>_<r> =
//                Last_RecID_Of_Table('t'); (the name escaped as a text
//                literal), and its UPDATE ends WHERE RecID = @__RecID_<m>_<r>;, m the table's
//                place among the tables with such UPDATEs (from 1), r the
//                row's record id in the dumped table. A store's pairs
//                whose key parts hold the key delimiter go between SET
//                @__PairsKeyDelimiter = (GET PROPERTY KeyDelimiter OF
//                DATABASE); SET PROPERTY KeyDelimiter OF DATABASE TO '<c>';
//                (c printable, held by no part) and SET PROPERTY
//                KeyDelimiter OF DATABASE TO @__PairsKeyDelimiter;.
//   Structure B  the system tables' data, the indexes of foreign-key
//                fields, the links (ALTER TABLE … OBJECTPTR, CREATE [SYSTEM]
//                BINARY LINK, ALTER TABLE … FOREIGN KEY), the system links'
//                data, the constraints and indexes of every table, the
//                views, stored procedures and user-defined aggregates by
//                their stored texts.
//
// Each block of an object opens with EOL "-- Dump for '<name>' <kind>" EOL
// SEP EOL ";" EOL; the text is flushed between statements only, so no
// statement is split by the writer. Large values go, with the data-file
// options, to the data file as "$(<offset>,<length>)" references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/tasks/kernel_task.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Constraint;
class I_DatabaseEx;
class I_Field;
class I_KeyValue;
class I_KeyValueEx;
class I_Link;
class I_LinkEx;
class I_Property;
class I_PropertyContainer;
class I_StoredProcedure;
class I_Table;
class I_Value;
class Sequence;
class SequentialWriter;
class TextEncoder;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class I_SqlDatabaseEx;

// Where the values too large for the dump text go: none gives -1 and false.
struct SqlDumpDataFile {
  smart_ptr<I_Location> mLocation;
  int32_t mInlineMaximum = -1;
  bool mExternalizeStrings = false;
};

class Dumper_SQL final : public UnknownImpl<I_Unknown> {
 public:
  // A whole database; an unknown encoding throws xInvalidCharSetError.
  Dumper_SQL(smart_ptr<I_Location> dump, SqlDumpDataFile dataFile, smart_ptr<I_SqlDatabaseEx> database,
             EDumpData content, String encoding);
  // One table, with no data file.
  Dumper_SQL(smart_ptr<I_Table> table, smart_ptr<I_Location> dump, EDumpData content, String encoding);
  ~Dumper_SQL() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Writes the whole dump; a failure closes the file (keeping what was
  // written) and goes on to the caller.
  void Run();

 private:
  using Ordinals = std::vector<uint32_t>;

  void Text(char const* ascii);
  void Text(String const& text);
  // A stored definition's text, on a line of its own after a closing line
  // comment, so that the ";" written next ends the statement.
  void DefinitionText(String const& text);
  void Eol(int count = 1);
  // A character the encoding cannot write fails the dump: see ThrowUnwritable.
  void Flush();
  [[noreturn]] void ThrowUnwritable(uint32_t character) const;
  // A section's title line, the dashes, an empty line and ";".
  void Heading(char const* title);
  void Header(String const& name, char const* kind);

  void WriteStructureA();
  void WriteStructureB();
  void WriteData();
  void WriteLinkData(bool systemLinks);
  void WriteTriggers();

  void WriteDatabaseBlock();
  void WriteStoreStatements(I_Unknown* owner, char const* form, String const& ownerName);
  void WriteSequences();
  // The statements that give a created sequence its counter, each followed
  // by EOL: SETVAL, which refuses the 64-bit extremes that a draw may leave
  // it at; there SETVAL puts it one step before and NEXTVAL draws that step.
  void WriteSequenceCounter(Sequence const& sequence);
  void WriteTypes();
  void WriteFunctionPlaceholders();
  void WriteTableBlock(I_Table& table);
  void WriteTableData(I_Table& table);
  void WriteIndexStatement(I_Table& table, I_Field& field);
  void WriteLinkBlock(I_Link& link);
  void WriteDropOfKeysIndex(I_Table& table, I_Field& field);
  void WriteConstraints(I_Table& table);
  void WriteFullTextIndexes(I_Table& table);
  void WriteProcedure(I_Unknown& procedure);
  // Whether a table's check or field calls the routine, itself or through
  // other routines: the load may not drop it.
  bool CalledByTables(I_StoredProcedure& procedure) const;
  // The owner's tables, when given, are those whose record ids lead the
  // store's keys (one for a table's store, the link's two for a link's):
  // those parts are written as the records' ordinals.
  void WriteStoreData(I_KeyValue& store, String const& ownerName,
                      std::vector<I_Table*> const& keyTables = {});
  // A compound key's parts' text forms, the leading parts mapped through the
  // ordinals given; CompoundText joins them by the delimiter.
  std::vector<String> KeyParts(I_Value const& value, std::vector<Ordinals> const& leading) const;
  String CompoundText(I_Value const& value, std::vector<Ordinals> const& leading, char16_t delimiter) const;
  // The delimiter the store's pairs are written under: the given one unless
  // a key part holds it, then the first printable character no part holds.
  // Throws, naming the store and the key, when every one is held.
  char16_t PairsKeyDelimiter(I_KeyValueEx& store, std::vector<Ordinals> const& leading,
                             char16_t delimiter) const;
  void WriteLinkRecords(I_Link& link);
  void WriteField(I_Field* field);
  // NOT NULL, WORDS, the default and IDENTITY, each after a blank.
  void WriteFieldAttributes(I_Field& field);
  void WriteTableProperties(I_Table& table);
  void WriteLocalSettings(I_Unknown& object, char const* kind, String const& name, bool fieldForm);
  // With onNewLine the statement starts a line of its own, after a definition.
  void WritePropertyStatement(I_Unknown const* object, char const* kind, String const& name,
                              bool onNewLine = false);
  void WriteConstraintProperties(I_Table& table, I_Constraint const* constraint);
  void WriteColumnValue(I_Field& field, Ordinals const* ordinals);
  // With literalOnly the value stands where the grammar takes a literal and
  // no expression (a key-value pair): a text's zero characters stand in it.
  void WriteLiteral(I_Value const& value, Ordinals const* ordinals, bool literalOnly = false);
  // An array as ARRAY[...] of its items' literals, NULL for a NULL item.
  void WriteArray(I_Value const& value);
  static String ShortestReal(I_Value const& value);
  // With typed the real is written as a typed literal, DOUBLE'2'.
  void WriteReal(I_Value const& value, bool typed);
  void WriteReference(void const* bytes, uint64_t length);
  // The bytes' hexadecimal text (DataToHexText's lines), written out piece
  // by piece: a long value's text is never whole in memory.
  void HexText(void const* bytes, uint32_t length);
  // The text with a backslash before every apostrophe and backslash, as
  // Escaped writes it, piece by piece.
  void EscapedText(String const& text);
  // A text's literal, its quotes included, that keeps its zero characters:
  // joined to the pieces around them as CHR(0), or with literalOnly held in
  // it as they are.
  void TextLiteral(String const& text, bool literalOnly);
  void EscapedUnits(std::u16string_view units);
  // Writes the buffer out inside a long value once it has grown large; the
  // row's columns begin where they stand in what is left of it.
  void FlushWithinRow();

  std::vector<smart_ptr<I_Field>> FieldList(I_Table& table) const;
  static Ordinals OrdinalsOf(I_Table& table);

  // A records-only dump loads beside links that check each row as it comes,
  // so a value naming a row that comes later (of its own table, or of a
  // table written after its own) goes in as NULL, or as the row's own key
  // where NULL is not taken (a row may name itself), and an UPDATE after
  // every table's rows gives it its value. The row is found again by a
  // unique column, or, where none holds a value, by the record id the load
  // gave it.
  struct LaterReference {
    size_t column;           // in the table's column list
    I_LinkEx* link;          // a foreign key or an object pointer
    smart_ptr<I_Field> key;  // a foreign key's key field, in its own table
    bool ownTable;
  };
  // kNowhere: an object pointer that takes no NULL goes in as 0, pointing at
  // no record.
  enum class Stand { kValue, kNull, kOwnKey, kNowhere };
  std::vector<LaterReference> LaterReferences(I_Table& table,
                                              std::vector<smart_ptr<I_Field>> const& columns) const;
  // How each reference of the current record, `record`, goes into its
  // INSERT: all kValue when it names no later row.
  static std::vector<Stand> StandsOf(I_Table& table, uint32_t record,
                                     std::vector<smart_ptr<I_Field>> const& columns,
                                     std::vector<LaterReference> const& references);
  // Whether the row waits for an UPDATE.
  static bool Waits(std::vector<Stand> const& stands);
  void WarnOfRefusedRows(I_Table& table, std::vector<smart_ptr<I_Field>> const& columns,
                         std::vector<LaterReference> const& references, std::vector<Stand> const& stands);
  void WriteAllLaterReferences();
  // The mark is the table's place among those with rows waiting, from 1.
  void WriteLaterReferences(I_Table& table, std::vector<LaterReference> const& references, size_t mark);

  smart_ptr<I_Location> mLocation;
  SqlDumpDataFile mDataFileOptions;
  smart_ptr<I_File> mDataFile;
  bool mDataFileOpen = false;
  smart_ptr<I_SqlDatabaseEx> mSqlDatabase;
  I_DatabaseEx* mDatabase = nullptr;
  smart_ptr<I_Table> mTable;
  EDumpData mContent;
  String mEncoding;
  std::u16string mBuffer;
  std::unique_ptr<TextEncoder> mEncoder;
  std::unique_ptr<SequentialWriter> mOut;
  // While a table's records are written: the table, its columns and where
  // each column's value of the current record begins in the buffer.
  struct RowPlace {
    I_Table* table;
    std::vector<smart_ptr<I_Field>> const* columns;
    std::vector<size_t> starts;
  };
  RowPlace* mRow = nullptr;
  // While a records-only dump writes its tables' rows: the tables whose rows
  // are not all written yet, and those whose rows wait for an UPDATE.
  std::vector<I_Table*> mUnwritten;
  std::vector<std::pair<I_Table*, std::vector<LaterReference>>> mWithLaterReferences;
  std::vector<I_LinkEx const*> mWarnedLinks;
};

class Task_SqlDumper final : public Task {
 public:
  explicit Task_SqlDumper(smart_ptr<Dumper_SQL> dumper) : Task(String(u"SQL Dumper")), mDumper(dumper) {}
  double get_Completion() const override { return 1.0; }
  void Run() override { mDumper->Run(); }

 private:
  smart_ptr<Dumper_SQL> mDumper;
};

}  // namespace tqr::zsql
