// COPY LINKS, which moves the pairs of links into other, empty links (one
// into one, two one-to-many links that meet in a table into one
// many-to-many link, one link into two links over a table between), and
// CONVERT RDBLINK, which fills an ObjectPtr field from a key and a foreign
// key. The statements resolve the names and run the kernel's checks when
// prepared, so that a refused conversion copies nothing; the kernel's link
// conversions do the work. COPY LINKS with two links on both sides is
// refused.
#pragma once

#include <string>

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr::zsql {

// One into one, two into one or one into two: the names in the order
// written, the links found for them.
class Node_CopyLinks final : public SqlNode {
 public:
  enum class EShape { kConvert, kConcat, kSplit };

  // kConvert: source, target; kConcat: source1, source2, target; kSplit:
  // source, target1, target2.
  Node_CopyLinks(EShape shape, String first, String second, String third = String())
      : mShape(shape), mNames{std::move(first), std::move(second), std::move(third)} {}
  smart_ptr<I_Node> Clone() const override {
    return new Node_CopyLinks(mShape, mNames[0], mNames[1], mNames[2]);
  }
  // "Node_Convert_Link", "Node_Concat_Links" or "Node_Split_Link", then
  // the names.
  void Print(I_OStream& stream) override;
  // The first name that no link has: ERR_LINK_NOT_FOUND; then the kernel's
  // check of the conversion.
  void PreprocessSql(SqlEnvironment& environment) override;
  // A failing copy takes back what it wrote.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  uint32_t NameCount() const { return mShape == EShape::kConvert ? 2 : 3; }
  void CopyPairs();

  EShape mShape;
  String mNames[3];
  smart_ptr<I_Link> mLinks[3];
};

class Node_Convert_RDBLink final : public SqlNode {
 public:
  struct Column {
    String mTable;
    String mField;
  };
  // key: the column right of "=", foreignKey the one left of it, target
  // the ObjectPtr after INTO.
  Node_Convert_RDBLink(Column key, Column foreignKey, Column target)
      : mKey(std::move(key)), mForeignKey(std::move(foreignKey)), mTarget(std::move(target)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Convert_RDBLink(mKey, mForeignKey, mTarget); }
  void Print(I_OStream& stream) override;
  // The fields (ERR_TABLE_NOT_FOUND, ERR_FIELD_NOT_FOUND); the target an
  // ObjectPtr (ERR_FIELD_WRONG_TYPE with its type's name).
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Column mKey;
  Column mForeignKey;
  Column mTarget;
  smart_ptr<I_Field> mKeyField;
  smart_ptr<I_Field> mForeignKeyField;
  smart_ptr<I_Field> mTargetField;
};

// The walker's builders; names in UTF-8, an empty name for a side with one
// link. Two links on both sides: xMethodError ERR_METHOD_BAD_EXPRESSION
// with "<empty>".
smart_ptr<I_SqlNode> CreateNode_CopyLinks(std::string const& source1, std::string const& source2,
                                          std::string const& target1, std::string const& target2);
smart_ptr<I_SqlNode> CreateNode_Convert_RDBLink(std::string const& leftTable, std::string const& leftField,
                                                std::string const& rightTable, std::string const& rightField,
                                                std::string const& intoTable, std::string const& intoField);

}  // namespace tqr::zsql
