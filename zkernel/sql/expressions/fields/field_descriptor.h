// Field descriptors: a column name as the parser wrote it (qualifier, name,
// "->" path, array element), resolved when the expression is preprocessed in
// the statement's environment into a field node, a node at the end of a path
// of links, a link node, a variable or a parameter. Resolution sees only the
// tables of the environment (the statement's FROM, in join order): a name
// never reaches a table that the statement does not name.
//
// Inside trigger bodies NEW.column and OLD.column resolve in the trigger's
// table, with the checks that keep them to row triggers and to the actions
// where such a record exists.
//
// The column-list helpers resolve INSERT, UPDATE, MERGE and UPSERT column
// lists in one target table and refuse a column named twice.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {

class ENode_ParameterDef;
class I_Trigger;

// The links a path walks, in path order.
using ArrayOfPointedOperations = ArrayOfSmartPtrs<smart_ptr<I_Link>>;
using ArrayOfPathNames = ArrayOfClasses<String>;
// A column list and the fields it has met.
using ArrayOfFieldNodes = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;
using ArrayOfColumnFields = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// The nodes a descriptor resolves into that other layers build: link nodes
// (a missing hook makes that resolution fail with xFeatureError naming it).
// Variables, parameters and the nodes at the end of a path (pointed field
// nodes) are made here unless a hook replaces the maker.
struct FieldDescriptorHooks {
  // The variable of that name visible in the environment, or null.
  smart_ptr<I_ENode> (*findVariable)(Environment& environment, String const& name) = nullptr;
  smart_ptr<I_ENode> (*makeParameterNode)(Environment& environment, ENode_ParameterDef& definition) = nullptr;
  // A node that yields the link's value for the current record.
  smart_ptr<I_ENode> (*makeLinkNode)(smart_ptr<I_Link> link) = nullptr;
  // The field node read at the end of the links, at the join position.
  smart_ptr<I_ENode> (*makePointedFieldNode)(smart_ptr<ENode_Field> field,
                                             smart_ptr<ArrayOfPointedOperations> operations,
                                             uint32_t joinPosition) = nullptr;
};

// Installs the hooks and answers the ones they replace.
FieldDescriptorHooks SetFieldDescriptorHooks(FieldDescriptorHooks const& hooks);

class ENode_Field_Desc final : public ENode_Field {
 public:
  // Node type 5; the mode is New or Old for NEW.name and OLD.name.
  explicit ENode_Field_Desc(String name, ETriggerReferencing mode = kTriggerReferencing_None);
  // Node type 0.
  ENode_Field_Desc(String qualifier, String name);

  // The qualifier, the name, "->" and each path name, then the rollup index
  // when set; the column number when the name is empty; a line for NEW or OLD.
  void Print(I_OStream& stream) override;
  // A descriptor of the same name, path, element and settings, unresolved.
  smart_ptr<I_Node> Clone() const override;

  uint32_t get_DescriptorCount() const override { return mDescriptorCount; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  smart_ptr<ENode_Field> ResolveInTable(Environment* environment, smart_ptr<I_Table> table) override;

  String const& get_Name() const { return mName; }
  String const& get_DescQualifier() const { return mDescQualifier; }
  // Set by the builders of the tree parser.
  void put_Path(smart_ptr<ArrayOfPathNames> path) { mPath = std::move(path); }
  ArrayOfPathNames* get_Path() const { return mPath.get(); }
  uint32_t get_ColumnNumber() const { return mColumnNumber; }
  void put_ColumnNumber(uint32_t number) { mColumnNumber = number; }
  void put_DescriptorCount(uint32_t count) { mDescriptorCount = count; }
  void put_Referencing(ETriggerReferencing mode) { mReferencing = mode; }
  I_ENode* get_Element() const { return mElement.get(); }
  void put_Element(smart_ptr<I_ENode> element) { mElement = std::move(element); }
  bool get_ElementPrepared() const { return mElementPrepared; }
  bool get_OldOnDelete() const { return mOldOnDelete; }
  // The trigger whose NEW or OLD the name resolved to; null for any other.
  I_Trigger const* get_FiringTrigger() const { return mFiringTrigger; }
  // The name resolved to the value of a column that a USING join made of
  // several tables' columns, read by no field alone: a select list names
  // that value after it as it names a field.
  bool get_ReadsJoinedColumn() const { return mReadsJoinedColumn; }

  // The links of the whole path, starting from what the first name resolves
  // to; the join position becomes that of the first name's table.
  smart_ptr<ArrayOfPointedOperations> get_PathOperations(Environment* environment);
  smart_ptr<I_ENode> MakePointedFieldNode(I_FieldEx* field, smart_ptr<ArrayOfPointedOperations> operations);

 private:
  ENode_Field_Desc(ENode_Field_Desc const& other);

  // What the first name denotes: one of the three.
  struct Resolved {
    smart_ptr<I_ENode> node;
    I_FieldEx* field = nullptr;
    smart_ptr<I_Link> link;
    // The position of the field's table, or of the table the link was
    // found in, among the statement's tables.
    uint32_t joinPosition = 0;
    // The statement's table the link was found in (borrowed).
    I_Table* linkTable = nullptr;
  };
  Resolved Resolve(Environment& environment);
  // A field of the name in a table of the statement, and that table's
  // position.
  struct JoinedField {
    I_FieldEx* mField = nullptr;
    uint32_t mPosition = 0;
  };
  // The field of the one table that has the name; of several, the one that
  // reads the column a USING join made of theirs (ChooseJoinedColumn), or
  // none when only a COALESCE of them reads it: then `joined` holds them.
  I_FieldEx* LookUpField(Environment& environment, uint32_t& joinPosition, std::vector<JoinedField>& joined);
  // The position whose field reads the joined column of the tables that
  // have the name, 0 when none alone does; xFieldError
  // ERR_FIELD_NAME_NOT_UNIQUE when no USING join made one column of them.
  uint32_t ChooseJoinedColumn(Environment& environment, std::vector<JoinedField> const& found);
  I_FieldEx* LookUpTriggerField(Environment& environment);
  smart_ptr<I_ENode> ResolveParameter(Environment& environment);
  smart_ptr<ArrayOfPointedOperations> BuildPathOperations(I_FieldEx* field, smart_ptr<I_Link> link);
  smart_ptr<I_ENode> MakePathFieldNode(smart_ptr<ArrayOfPointedOperations> operations, uint32_t joinPosition);
  bool get_HasPath() const { return mPath && mPath->get_Count() > 0; }

  String mDescQualifier;
  String mName;
  smart_ptr<ArrayOfPathNames> mPath;
  uint32_t mColumnNumber = 0;
  bool mOldOnDelete = false;
  // Not held: the trigger holds the body the descriptor is part of.
  I_Trigger const* mFiringTrigger = nullptr;
  uint32_t mDescriptorCount = 0;
  smart_ptr<I_ENode> mElement;
  bool mElementPrepared = false;
  bool mReadsJoinedColumn = false;
};

// The link a path step over the field walks: an ObjectPtr field is a link
// itself; any other field must be the pointer or the key field of a link on
// values of its table. None: xLinkError. A path leaves every link from its
// pointing side (side 2); a step from the other side is xLinkError too.
smart_ptr<I_Link> LinkForField(I_FieldEx& field);

// The node as a field node (a new reference), or null.
smart_ptr<ENode_Field> AsFieldNode(I_ENode* node);

// Puts `node` at the 1-based position of `nodes`, refusing (xInterruptError)
// a field already in `fields`, to which the node's field is added.
void PutFieldNodeAt(smart_ptr<ENode_Field> node, ArrayOfFieldNodes& nodes, ArrayOfColumnFields& fields,
                    uint32_t position);
// Resolves every descriptor of the list in `table`, in place.
void ResolveColumnDescriptors(ArrayOfFieldNodes& nodes, smart_ptr<I_Table> const& table,
                              Environment* environment);
// Preprocesses every element of the list in the environment, in place.
void ResolveColumnNodes(ArrayOfFieldNodes& nodes, Environment* environment);

}  // namespace tqr
