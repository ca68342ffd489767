// Every golden table of the grammar, by subject.
#pragma once

#include <array>

#include "zkernel/sql/parser/golden/admin_event_part.h"
#include "zkernel/sql/parser/golden/aggregate_sort.h"
#include "zkernel/sql/parser/golden/aggregate_window_call.h"
#include "zkernel/sql/parser/golden/alter.h"
#include "zkernel/sql/parser/golden/alter_table_action.h"
#include "zkernel/sql/parser/golden/backup_clone.h"
#include "zkernel/sql/parser/golden/block_and_create.h"
#include "zkernel/sql/parser/golden/boolean_test.h"
#include "zkernel/sql/parser/golden/builtin_function.h"
#include "zkernel/sql/parser/golden/column_definition.h"
#include "zkernel/sql/parser/golden/column_parameter.h"
#include "zkernel/sql/parser/golden/conditional_cast.h"
#include "zkernel/sql/parser/golden/constructed_type.h"
#include "zkernel/sql/parser/golden/control_flow.h"
#include "zkernel/sql/parser/golden/create_object.h"
#include "zkernel/sql/parser/golden/cursor_variable_error.h"
#include "zkernel/sql/parser/golden/data_change_clause.h"
#include "zkernel/sql/parser/golden/drop.h"
#include "zkernel/sql/parser/golden/from_join_pivot.h"
#include "zkernel/sql/parser/golden/grammar_convention.h"
#include "zkernel/sql/parser/golden/link_index_clause.h"
#include "zkernel/sql/parser/golden/link_keyvalue.h"
#include "zkernel/sql/parser/golden/link_walk.h"
#include "zkernel/sql/parser/golden/maintenance_service.h"
#include "zkernel/sql/parser/golden/operator_call.h"
#include "zkernel/sql/parser/golden/output_with_mode.h"
#include "zkernel/sql/parser/golden/predefined_type.h"
#include "zkernel/sql/parser/golden/predicate.h"
#include "zkernel/sql/parser/golden/predicate_part.h"
#include "zkernel/sql/parser/golden/privilege_user.h"
#include "zkernel/sql/parser/golden/procedural_list.h"
#include "zkernel/sql/parser/golden/property_clause.h"
#include "zkernel/sql/parser/golden/query_and_change.h"
#include "zkernel/sql/parser/golden/query_expression.h"
#include "zkernel/sql/parser/golden/record_kv_list.h"
#include "zkernel/sql/parser/golden/routine.h"
#include "zkernel/sql/parser/golden/row_value.h"
#include "zkernel/sql/parser/golden/search_condition.h"
#include "zkernel/sql/parser/golden/select.h"
#include "zkernel/sql/parser/golden/show_property_query.h"
#include "zkernel/sql/parser/golden/table_constraint.h"
#include "zkernel/sql/parser/golden/transaction_property.h"
#include "zkernel/sql/parser/golden/trigger.h"
#include "zkernel/sql/parser/golden/user_privilege.h"
#include "zkernel/sql/parser/golden/user_type.h"
#include "zkernel/sql/parser/golden/value_expression.h"
#include "zkernel/sql/parser/golden/view_domain_schema.h"
#include "zkernel/sql/parser/golden/window_frame.h"
#include "zkernel/sql/parser/golden/xml_function.h"

namespace tqr::zsql::golden {

inline constexpr std::array kGoldenTables = {
    GoldenTable{"AdminEventPart", kAdminEventPartTrees, kAdminEventPartRefused},
    GoldenTable{"AggregateSort", kAggregateSortTrees, kAggregateSortRefused},
    GoldenTable{"AggregateWindowCall", kAggregateWindowCallTrees, kAggregateWindowCallRefused},
    GoldenTable{"Alter", kAlterTrees, kAlterRefused},
    GoldenTable{"AlterTableAction", kAlterTableActionTrees, kAlterTableActionRefused},
    GoldenTable{"BackupClone", kBackupCloneTrees, kBackupCloneRefused},
    GoldenTable{"BlockAndCreate", kBlockAndCreateTrees, kBlockAndCreateRefused},
    GoldenTable{"BooleanTest", kBooleanTestTrees, kBooleanTestRefused},
    GoldenTable{"BuiltinFunction", kBuiltinFunctionTrees, kBuiltinFunctionRefused},
    GoldenTable{"ColumnDefinition", kColumnDefinitionTrees, kColumnDefinitionRefused},
    GoldenTable{"ConditionalCast", kConditionalCastTrees, kConditionalCastRefused},
    GoldenTable{"ConstructedType", kConstructedTypeTrees, kConstructedTypeRefused},
    GoldenTable{"ControlFlow", kControlFlowTrees, kControlFlowRefused},
    GoldenTable{"CreateObject", kCreateObjectTrees, kCreateObjectRefused},
    GoldenTable{"CursorVariableError", kCursorVariableErrorTrees, kCursorVariableErrorRefused},
    GoldenTable{"DataChangeClause", kDataChangeClauseTrees, kDataChangeClauseRefused},
    GoldenTable{"Drop", kDropTrees, kDropRefused},
    GoldenTable{"FromJoinPivot", kFromJoinPivotTrees, kFromJoinPivotRefused},
    GoldenTable{"GrammarConvention", kGrammarConventionTrees, kGrammarConventionRefused},
    GoldenTable{"LinkIndexClause", kLinkIndexClauseTrees, kLinkIndexClauseRefused},
    GoldenTable{"LinkKeyValue", kLinkKeyValueTrees, kLinkKeyValueRefused},
    GoldenTable{"LinkWalk", kLinkWalkTrees, kLinkWalkRefused},
    GoldenTable{"MaintenanceService", kMaintenanceServiceTrees, kMaintenanceServiceRefused},
    GoldenTable{"OperatorCall", kOperatorCallTrees, kOperatorCallRefused},
    GoldenTable{"OutputWithMode", kOutputWithModeTrees, kOutputWithModeRefused},
    GoldenTable{"PredefinedType", kPredefinedTypeTrees, kPredefinedTypeRefused},
    GoldenTable{"Predicate", kPredicateTrees, kPredicateRefused},
    GoldenTable{"PredicatePart", kPredicatePartTrees, kPredicatePartRefused},
    GoldenTable{"PrivilegeUser", kPrivilegeUserTrees, kPrivilegeUserRefused},
    GoldenTable{"ProceduralList", kProceduralListTrees, kProceduralListRefused},
    GoldenTable{"Property", kPropertyTrees, kPropertyRefused},
    GoldenTable{"QueryAndChange", kQueryAndChangeTrees, kQueryAndChangeRefused},
    GoldenTable{"QueryExpression", kQueryExpressionTrees, kQueryExpressionRefused},
    GoldenTable{"RecordKeyValueList", kRecordKeyValueListTrees, kRecordKeyValueListRefused},
    GoldenTable{"Routine", kRoutineTrees, kRoutineRefused},
    GoldenTable{"RowValue", kRowValueTrees, kRowValueRefused},
    GoldenTable{"SearchCondition", kSearchConditionTrees, kSearchConditionRefused},
    GoldenTable{"Select", kSelectTrees, kSelectRefused},
    GoldenTable{"ShowPropertyQuery", kShowPropertyQueryTrees, kShowPropertyQueryRefused},
    GoldenTable{"TableConstraint", kTableConstraintTrees, kTableConstraintRefused},
    GoldenTable{"TransactionProperty", kTransactionPropertyTrees, kTransactionPropertyRefused},
    GoldenTable{"Trigger", kTriggerTrees, kTriggerRefused},
    GoldenTable{"UserPrivilege", kUserPrivilegeTrees, kUserPrivilegeRefused},
    GoldenTable{"UserType", kUserTypeTrees, kUserTypeRefused},
    GoldenTable{"ValueExpression", kValueExpressionTrees, kValueExpressionRefused},
    GoldenTable{"ColumnParameter", kColumnParameterTrees, kColumnParameterRefused},
    GoldenTable{"ViewDomainSchema", kViewDomainSchemaTrees, kViewDomainSchemaRefused},
    GoldenTable{"WindowFrame", kWindowFrameTrees, kWindowFrameRefused},
    GoldenTable{"XmlFunction", kXmlFunctionTrees, kXmlFunctionRefused},
};

}  // namespace tqr::zsql::golden
