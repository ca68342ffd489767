// CREATE FTS INDEX name ON table (columns) [WITH ANALYZER a, LANGUAGE l]: a
// full-text index over String, VarChar or Text columns of a table with
// persistent storage, made by the kernel's full-text manager over the
// records the table holds. Full-text index names are unique in the database
// without regard to case, and a table indexes one set of columns once.
#pragma once

#include <string>
#include <vector>

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_FtsIndex_Create final : public SqlNode {
 public:
  Node_FtsIndex_Create(String name, String table, std::vector<String> columns, String analyzer,
                       String language);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String const& get_Name() const { return mName; }
  String const& get_TableName() const { return mTableName; }
  std::vector<String> const& get_Columns() const { return mColumns; }
  String const& get_Analyzer() const { return mAnalyzer; }
  String const& get_Language() const { return mLanguage; }

 private:
  Node_FtsIndex_Create(Node_FtsIndex_Create const& other);

  String mName;
  String mTableName;
  std::vector<String> mColumns;
  String mAnalyzer;
  String mLanguage;
  std::string mAnalyzerText;
  std::string mLanguageText;
  smart_ptr<I_Table> mTable;
  std::vector<smart_ptr<I_Field>> mFields;
};

}  // namespace tqr::zsql
