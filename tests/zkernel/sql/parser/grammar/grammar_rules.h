// The grammar rules that tables of texts name, by their names in the grammar.
#pragma once

#include <map>
#include <string>

#include "ZSQL_Parser.hpp"

namespace tqr::zsql::test {

using GrammarRule = void (ZSQL_Parser::*)();

inline GrammarRule RuleNamed(const std::string& name) {
#define ZSQL_RULE(rule) \
  { #rule, &ZSQL_Parser::rule }
  static const std::map<std::string, GrammarRule> rules = {
      ZSQL_RULE(statements),
      ZSQL_RULE(alter_domain_action),
      ZSQL_RULE(alter_link_action),
      ZSQL_RULE(alter_table_action),
      ZSQL_RULE(alter_type_action),
      ZSQL_RULE(array_by_query),
      ZSQL_RULE(array_value_constructor),
      ZSQL_RULE(binding),
      ZSQL_RULE(cast_target),
      ZSQL_RULE(column_definition),
      ZSQL_RULE(column_reference),
      ZSQL_RULE(contextually_typed_value),
      ZSQL_RULE(data_type),
      ZSQL_RULE(dollar_parameter),
      ZSQL_RULE(domain_constraint),
      ZSQL_RULE(event_body),
      ZSQL_RULE(expr),
      ZSQL_RULE(fts_index_options),
      ZSQL_RULE(function_parameter_list),
      ZSQL_RULE(grantee_list),
      ZSQL_RULE(index_column_name_list),
      ZSQL_RULE(key_value_type_list),
      ZSQL_RULE(kv_key_list),
      ZSQL_RULE(kv_pair_list),
      ZSQL_RULE(kv_record_list),
      ZSQL_RULE(link_cardinality),
      ZSQL_RULE(link_on_delete),
      ZSQL_RULE(option_assignment_list),
      ZSQL_RULE(predefined_type),
      ZSQL_RULE(primary_with_suffix),
      ZSQL_RULE(privilege_specifier),
      ZSQL_RULE(procedural_statement_list),
      ZSQL_RULE(query_expression),
      ZSQL_RULE(record_list),
      ZSQL_RULE(returns_clause),
      ZSQL_RULE(routine_characteristics),
      ZSQL_RULE(row_value_predicand),
      ZSQL_RULE(schema_name_clause),
      ZSQL_RULE(search_condition),
      ZSQL_RULE(sort_specifier),
      ZSQL_RULE(sql_parameter_declaration_list),
      ZSQL_RULE(table_constraint_definition),
      ZSQL_RULE(table_element_list),
      ZSQL_RULE(table_value_constructor),
      ZSQL_RULE(truth_value),
      ZSQL_RULE(unsigned_value_specifier),
      ZSQL_RULE(user_defined_type_body),
      ZSQL_RULE(user_definition),
      ZSQL_RULE(value_or_condition),
      ZSQL_RULE(values_constructor),
      ZSQL_RULE(view_definition_body),
      ZSQL_RULE(window_specifier),
  };
#undef ZSQL_RULE
  return rules.at(name);
}

}  // namespace tqr::zsql::test
