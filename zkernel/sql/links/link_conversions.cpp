#include "zkernel/sql/links/link_conversions.h"

#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_conversion.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/links/link_lookups.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String ConversionTextOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

ELinkKind KindOf(I_Link& link) {
  I_LinkEx* ex = LinkExOf(&link);
  if (!ex) throw xLinkError(ERR_LINK_CONVERT, u"", u"");
  return ex->get_Kind();
}

// The pairs of one link into another, by the kinds of both.
void CopyLinkByKinds(I_Link& source, I_Link& target) {
  ELinkKind const sourceKind = KindOf(source);
  switch (KindOf(target)) {
    case kLink_ObjectPtr:
      ConvertLinkToObjectPtr(source, target);
      return;
    case kLink_BinaryLink:
      ConvertLinkToBinaryLink(source, target);
      return;
    case kLink_RdbLink:
      if (sourceKind == kLink_ObjectPtr || sourceKind == kLink_BinaryLink)
        ConvertLinkToLinkOnValues(source, target);
      else if (sourceKind == kLink_RdbLink)
        CopyLinkOnValues(source, target);
      return;
    default:
      // Lists of pointers, links on predicates and ordered links take none.
      return;
  }
}

smart_ptr<I_Field> FieldOf(I_DatabaseEx& database, Node_Convert_RDBLink::Column const& column) {
  smart_ptr<I_Table> table = FindTableQuietly(database, column.mTable);
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, column.mTable.c_str());
  auto* ex = static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
  smart_ptr<I_Field> field = ex ? ex->get_FieldByName(column.mField) : nullptr;
  if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, column.mField.c_str());
  return field;
}

void PrintColumn(I_OStream& stream, Node_Convert_RDBLink::Column const& column) {
  PrintNodeText(stream, column.mTable + String(u".") + column.mField);
}

}  // namespace

// ---- COPY LINKS

void Node_CopyLinks::Print(I_OStream& stream) {
  PrintNodeText(stream, mShape == EShape::kConvert  ? "Node_Convert_Link"
                        : mShape == EShape::kConcat ? "Node_Concat_Links"
                                                    : "Node_Split_Link");
  stream.IndentRight();
  for (uint32_t i = 0; i < NameCount(); ++i) PrintNodeText(stream, mNames[i]);
  stream.IndentLeft();
}

void Node_CopyLinks::PreprocessSql(SqlEnvironment& environment) {
  I_DatabaseEx& database = LinkDatabase(environment);
  for (uint32_t i = 0; i < NameCount(); ++i) {
    mLinks[i] = FindLinkQuietly(database, mNames[i]);
    if (!mLinks[i]) throw xLinkError(ERR_LINK_NOT_FOUND, mNames[i].c_str());
  }
  switch (mShape) {
    case EShape::kConvert:
      CheckLinkConversion(*mLinks[0], *mLinks[1]);
      return;
    case EShape::kConcat:
      CheckLinkConcatenation(*mLinks[0], *mLinks[1], *mLinks[2]);
      return;
    case EShape::kSplit:
      CheckLinkSplit(*mLinks[0], *mLinks[1], *mLinks[2]);
      return;
  }
}

void Node_CopyLinks::Execute(SqlEnvironment&, Node_Explain*) {
  // A record refused (by a check over a pointer) after others were written
  // leaves the records and links as they were.
  StStatementUndo undo(nullptr, true);
  RunAsOne(undo, [this] { CopyPairs(); });
}

void Node_CopyLinks::CopyPairs() {
  switch (mShape) {
    case EShape::kConvert:
      CopyLinkByKinds(*mLinks[0], *mLinks[1]);
      return;
    case EShape::kConcat:
      ConcatenateLinks(*mLinks[0], *mLinks[1], *mLinks[2]);
      return;
    case EShape::kSplit:
      SplitLink(*mLinks[0], *mLinks[1], *mLinks[2]);
      return;
  }
}

// ---- CONVERT RDBLINK

void Node_Convert_RDBLink::Print(I_OStream& stream) {
  PrintNodeText(stream, "Convert_RDBLink");
  stream.IndentRight();
  PrintColumn(stream, mKey);
  PrintColumn(stream, mForeignKey);
  PrintColumn(stream, mTarget);
  stream.IndentLeft();
}

void Node_Convert_RDBLink::PreprocessSql(SqlEnvironment& environment) {
  I_DatabaseEx& database = LinkDatabase(environment);
  mKeyField = FieldOf(database, mKey);
  mForeignKeyField = FieldOf(database, mForeignKey);
  mTargetField = FieldOf(database, mTarget);
  if (!mTargetField->QueryInterface(I_FldObjectPtr::kInterfaceId))
    throw xFieldError(ERR_FIELD_WRONG_TYPE, mTargetField->get_Name().c_str(),
                      mTargetField->get_TypeString(nullptr).c_str());
}

void Node_Convert_RDBLink::Execute(SqlEnvironment& environment, Node_Explain*) {
  FillObjectPtrFromKeys(*mTargetField, *mKeyField, *mForeignKeyField);
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- builders

smart_ptr<I_SqlNode> CreateNode_CopyLinks(std::string const& source1, std::string const& source2,
                                          std::string const& target1, std::string const& target2) {
  using EShape = Node_CopyLinks::EShape;
  if (!source2.empty() && !target2.empty()) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, u"<empty>");
  Node_CopyLinks* node = nullptr;
  if (!source2.empty())
    node = new Node_CopyLinks(EShape::kConcat, ConversionTextOf(source1), ConversionTextOf(source2),
                              ConversionTextOf(target1));
  else if (!target2.empty())
    node = new Node_CopyLinks(EShape::kSplit, ConversionTextOf(source1), ConversionTextOf(target1),
                              ConversionTextOf(target2));
  else
    node = new Node_CopyLinks(EShape::kConvert, ConversionTextOf(source1), ConversionTextOf(target1));
  return smart_ptr<I_SqlNode>(node);
}

smart_ptr<I_SqlNode> CreateNode_Convert_RDBLink(std::string const& leftTable, std::string const& leftField,
                                                std::string const& rightTable, std::string const& rightField,
                                                std::string const& intoTable, std::string const& intoField) {
  using Column = Node_Convert_RDBLink::Column;
  return smart_ptr<I_SqlNode>(
      new Node_Convert_RDBLink(Column{ConversionTextOf(rightTable), ConversionTextOf(rightField)},
                               Column{ConversionTextOf(leftTable), ConversionTextOf(leftField)},
                               Column{ConversionTextOf(intoTable), ConversionTextOf(intoField)}));
}

}  // namespace tqr::zsql
