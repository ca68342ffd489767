#include "zkernel/sql/definitions/key_constraints.h"

#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/definitions/full_text_names.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/header/version_probes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

smart_ptr<I_Unknown> AsUnknown(I_Field& field) {
  return smart_ptr<I_Unknown>(static_cast<I_Unknown*>(&field));
}

}  // namespace

// ---- the shared part

Node_Tbl_Constraint_Key::Node_Tbl_Constraint_Key(String name, smart_ptr<IndexColumn_List> columns,
                                                 int32_t style, int32_t level)
    : Node_Tbl_Constraint(std::move(name), level), mIndexStyle(style), mColumns(std::move(columns)) {}

Node_Tbl_Constraint_Key::Node_Tbl_Constraint_Key(Node_Tbl_Constraint_Key const& other)
    : I_Unknown(other), Node_Tbl_Constraint(other), mIndexStyle(other.mIndexStyle) {
  if (other.mColumns) mColumns = smart_ptr<IndexColumn_List>(new IndexColumn_List(*other.mColumns));
}

void Node_Tbl_Constraint_Key::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, BodyLabel());
  stream.IndentRight();
  PrintNodeValueIfSet(stream, mIndexStyle, "IndexStyle");
  if (mColumns) mColumns->Print(stream);
  stream.IndentLeft();
}

void Node_Tbl_Constraint_Key::CheckNames(SqlEnvironment& environment) const {
  CheckNameIsFree();
  if (mName.isEmpty() || !environment.mSqlDatabase) return;
  I_DatabaseEx* database = environment.mSqlDatabase->get_DatabaseObject();
  if (!database) return;
  if (IsFullTextIndexName(*database, mName)) throw xIndexError(ERR_INDEX_EXISTS, mName.c_str());
  // The constraint's index takes its name: no other index may bear it. (A
  // table being created has no field yet whose index could.)
  if (!mTable) return;
  StWarningsModeSaver quiet;
  if (database->get_Index(mName)) throw xIndexError(ERR_INDEX_EXISTS, mName.c_str());
}

uint32_t Node_Tbl_Constraint_Key::ColumnCount() const {
  return mColumns ? static_cast<uint32_t>(mColumns->get_Names().size()) : 0;
}

String const& Node_Tbl_Constraint_Key::ColumnName(uint32_t position) const {
  return mColumns->get_Names()[position - 1];
}

String Node_Tbl_Constraint_Key::NamesPart() const {
  String part;
  for (uint32_t i = 1; i <= ColumnCount(); ++i) {
    if (i > 1) part += u"_";
    part += ColumnName(i);
  }
  return part;
}

smart_ptr<PropertyContainer> Node_Tbl_Constraint_Key::OneFieldProperties(I_Property* property) const {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(property));
  if (mIndexStyle != kStyleNone)
    properties->Add(smart_ptr<I_Property>(new Prop_IndexType(static_cast<EIndexType>(mIndexStyle))));
  return properties;
}

void Node_Tbl_Constraint_Key::MakeOneFieldConstraint(I_Field& field, String const& name,
                                                     smart_ptr<PropertyContainer> properties) {
  I_TableEx& table = TableEx();
  bool const temporary = table.get_IsTemporary();
  auto* own = dynamic_cast<Field_Imp*>(&field);
  bool const reserved = own && get_Kind() != kConstraint_PrimaryKey;
  String const previousIndexName = own ? own->get_IndexName() : String();
  if (reserved) own->RegisterConstraintName(name);
  try {
    // An index the field has already keeps its name.
    if (own && !field.get_Indexed()) own->put_IndexName(name);
    smart_ptr<const I_PropertyContainer> given(properties.get());
    smart_ptr<I_Constraint> made;
    if (reserved && mLevel == kConstraintLevel_Column)
      made = own->AddConstraint(name, get_Kind(), temporary, given);
    else
      made =
          CreateConstraint(smart_ptr<I_TableEx>(&table), name, get_Kind(),
                           mLevel == 0 ? kConstraintLevel_Column : kConstraintLevel_Table, temporary, given);
    // Stored with the table, and held over the records it already has.
    TableObject().RegisterConstraint(made);
  } catch (xException const&) {
    if (own && !field.get_Indexed() && own->get_IndexName() == name) own->put_IndexName(previousIndexName);
    // A name reserved for a constraint that was not made is free again.
    if (reserved && !Constraints().get_ConstraintByName(name))
      if (I_DatabaseEx* database = DatabaseEx())
        if (ConstraintNames* names = database->get_ConstraintNames()) names->Unregister(name, &table);
    throw;
  }
}

// ---- UNIQUE and INDEX

void Node_Tbl_Constraint_Indexing::PreprocessSql(SqlEnvironment& environment) {
  if (ColumnCount() == 1 && mTable && mLevel == 0) {
    StWarningsModeSaver quiet;
    I_Field& field = FieldNamed(ColumnName(1));
    if (IsUnique() && field.get_Unique())
      throw xConstraintError(ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE, field.get_Name().c_str());
    if (!IsUnique() && field.get_Indexed())
      throw xConstraintError(ERR_CONSTRAINT_FIELD_ALREADY_INDEXED, field.get_Name().c_str());
  }
  CheckNames(environment);
}

void Node_Tbl_Constraint_Indexing::CheckForTable(SqlEnvironment& environment) {
  CheckNames(environment);
}

void Node_Tbl_Constraint_Indexing::Execute(SqlEnvironment& environment, Node_Explain*) {
  // A closed database builds no index and keeps none of its definition past
  // the next open: the index would be reported made and be gone.
  if (smart_ptr<I_Database> database = mTable ? TableObject().get_Database() : nullptr;
      database && !database->get_IsOpen())
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, GetDatabaseName(database).c_str());
  // A BLOB-like column keeps only the reference of its data in its slot:
  // an index would order and compare the references, not the data.
  for (uint32_t i = 1; i <= ColumnCount(); ++i)
    if (IsBlobLikeType(FieldNamed(ColumnName(i)).get_Type()))
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index on BLOB data");
  if (ColumnCount() > 1) {
    MakeCompoundIndex();
  } else {
    I_Field& field = FieldNamed(ColumnName(1));
    // A column of an always indexed kind that ADD or MODIFY just made
    // already has the index its flags give it: a second would index it
    // twice, or clash with the first one's name.
    if (auto const* own = dynamic_cast<Field_Imp const*>(&field);
        own && !IsUnique() && mLevel == kConstraintLevel_Column &&
        (field.get_FlagsAlwaysON() & kFieldFlagIndexed) && own->FindOwnConstraint(kConstraint_Index)) {
      environment.mQueryFlags |= kSchemaWasModified;
      return;
    }
    String const name = NameOrGenerated(field.get_Name());
    I_Property* property = IsUnique() ? static_cast<I_Property*>(new Prop_Unique(AsUnknown(field)))
                                      : static_cast<I_Property*>(new Prop_Indexed(AsUnknown(field)));
    MakeOneFieldConstraint(field, name, OneFieldProperties(property));
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_Tbl_Constraint_Indexing::MakeCompoundIndex() {
  if (mIndexStyle == kStyleHash) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Compound hash-index");
  std::vector<I_Field*> fields;
  for (uint32_t i = 1; i <= ColumnCount(); ++i) fields.push_back(&FieldNamed(ColumnName(i)));
  TableObject().CreateCompoundIndex(NameOrGenerated(NamesPart()), fields, IsUnique());
}

// ---- PRIMARY KEY

void Node_Tbl_Constraint_Primary::RefuseSeveralColumns() const {
  if (ColumnCount() > 1) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
}

void Node_Tbl_Constraint_Primary::PreprocessSql(SqlEnvironment& environment) {
  RefuseSeveralColumns();
  if (!mTable) return;
  if (I_Constraint* existing = TableObject().get_PrimaryKey())
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, mTable->get_Name().c_str(),
                           mName.isEmpty() ? u"[AUTO GENERATED]" : mName.c_str(),
                           existing->get_Name().c_str());
  CheckNames(environment);
}

void Node_Tbl_Constraint_Primary::CheckForTable(SqlEnvironment&) {
  RefuseSeveralColumns();
}

void Node_Tbl_Constraint_Primary::Execute(SqlEnvironment& environment, Node_Explain*) {
  RefuseSeveralColumns();
  I_Field& field = FieldNamed(ColumnName(1));
  String const name = NameOrGenerated(field.get_Name());
  MakeOneFieldConstraint(field, name, OneFieldProperties(new Prop_PrimaryKey(AsUnknown(field))));
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
