// The snapshot builders of the native and the SQLite engine.
#include "tools/catalogue/catalogue_readers.h"

namespace ZCLI {
namespace {

// SHOW INDEXES gives the one field of an index as it is and the fields of a
// compound index each between double quotes without doubling a quote they
// hold, so a name with a double quote or a comma cannot be split by its
// text alone: the table's own column names say where each one ends.
std::vector<std::string> indexColumns(OptionalText const& text,
                                      std::vector<ZCLI_SchemaColumn> const& columns) {
  if (!text) return {};
  std::string_view const list = *text;
  for (ZCLI_SchemaColumn const& column : columns)
    if (column.name == list) return {column.name};
  // ends[at] is the column whose quoted name starts at `at` and leads on to
  // the end of the list or to a comma after which the rest also reads.
  std::vector<ZCLI_SchemaColumn const*> ends(list.size() + 1, nullptr);
  auto quotedAt = [&](size_t at, std::string const& name) {
    return list.substr(at).starts_with('"') && list.substr(at + 1).starts_with(name) &&
           list.substr(at + 1 + name.size()).starts_with('"');
  };
  for (size_t at = list.size(); at-- > 0;) {
    for (ZCLI_SchemaColumn const& column : columns) {
      if (!quotedAt(at, column.name)) continue;
      size_t const next = at + column.name.size() + 2;
      if (next == list.size() || (list[next] == ',' && next + 1 < list.size() && ends[next + 1])) {
        ends[at] = &column;
        break;
      }
    }
  }
  if (list.empty() || !ends[0]) return splitNameList(text);
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size(); at += ends[at]->name.size() + 3) names.push_back(ends[at]->name);
  return names;
}

}  // namespace

void readZarquineObject(tqr::zsql::I_SqlDatabase& database, ZCLI_SchemaObject& object) {
  std::string const name = quoteZarquineName(object.name);
  ZCLI_QueryRows const columns = queryZarquineRows(database, "SHOW COLUMNS FROM " + name);
  for (size_t i = 0; i < columns.rows.size(); ++i) {
    ZCLI_SchemaColumn column;
    column.name = rowText(columns, i, "fld_name");
    column.type = rowText(columns, i, "fld_type");
    column.nullable = isTrueText(rowValue(columns, i, "fld_nullable"));
    column.default_ = rowValue(columns, i, "fld_default_expression");
    if (!column.default_) column.default_ = rowValue(columns, i, "fld_default_value");
    column.max_length = rowValue(columns, i, "fld_max_length");
    column.precision = rowValue(columns, i, "fld_precision");
    column.scale = rowValue(columns, i, "fld_scale");
    object.columns.push_back(std::move(column));
  }
  ZCLI_QueryRows const indexes = queryZarquineRows(database, "SHOW INDEXES FROM " + name);
  for (size_t i = 0; i < indexes.rows.size(); ++i)
    object.indexes.push_back({rowText(indexes, i, "fld_name"), isTrueText(rowValue(indexes, i, "fld_unique")),
                              indexColumns(rowValue(indexes, i, "fld_field_name"), object.columns),
                              std::nullopt});
  ZCLI_QueryRows const constraints = queryZarquineRows(database, "SHOW CONSTRAINTS FROM " + name);
  for (size_t i = 0; i < constraints.rows.size(); ++i) {
    std::string kind = rowText(constraints, i, "fld_kind");
    // Checks come from SHOW CHECKS, which also gives their text.
    if (kind == "Check") continue;
    object.constraints.push_back({rowText(constraints, i, "fld_name"), std::move(kind), std::nullopt});
  }
  ZCLI_QueryRows const checks = queryZarquineRows(database, "SHOW CHECKS FROM " + name);
  for (size_t i = 0; i < checks.rows.size(); ++i)
    object.constraints.push_back({rowText(checks, i, "fld_name"), "Check", rowValue(checks, i, "fld_text")});
}

std::vector<ZCLI_SchemaLink> readZarquineLinks(ZCLI_QueryRows const& rows) {
  std::vector<ZCLI_SchemaLink> links;
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    ZCLI_SchemaLink link;
    link.id = rowText(rows, i, "fld_id");
    link.name = rowText(rows, i, "fld_name");
    link.kind = rowText(rows, i, "fld_kind");
    link.key_fields = rowValue(rows, i, "fld_keys");
    link.pointer_fields = rowValue(rows, i, "fld_ptrs");
    link.left_type = rowValue(rows, i, "fld_left_type");
    link.right_type = rowValue(rows, i, "fld_right_type");
    link.branch_count = rowValue(rows, i, "fld_branch_count");
    link.temporary = isTrueText(rowValue(rows, i, "fld_temporary"));
    link.on_delete = rowValue(rows, i, "fld_ondelete");
    link.on_update = rowValue(rows, i, "fld_onupdate");
    link.owner = rowValue(rows, i, "fld_link_owner");
    link.linked_tables = rowValue(rows, i, "fld_linked_tables");
    links.push_back(std::move(link));
  }
  return links;
}

std::string buildZarquineSchemaJson(tqr::zsql::I_SqlDatabase& database) {
  std::vector<ZCLI_SchemaObject> objects;
  ZCLI_QueryRows const tables = queryZarquineRows(database, "SHOW TABLES");
  for (size_t i = 0; i < tables.rows.size(); ++i) {
    if (rowText(tables, i, "fld_kind_str") != "USER") continue;
    ZCLI_SchemaObject object;
    object.name = rowText(tables, i, "fld_name");
    object.kind = "table";
    readZarquineObject(database, object);
    objects.push_back(std::move(object));
  }
  std::vector<ZCLI_SchemaLink> const links = readZarquineLinks(queryZarquineRows(database, "SHOW LINKS"));
  std::vector<std::string> const topics = detectAITopics(links);
  return buildAISchemaJson("didorudedi", std::move(objects), &links, &topics);
}

void readSqliteObject(tqr::zsql::I_SqliteDatabase& database, ZCLI_SchemaObject& object) {
  std::string const name = quoteSqlText(object.name, '\'');
  ZCLI_QueryRows const columns = querySqliteRows(database, "PRAGMA table_info(" + name + ")");
  for (size_t i = 0; i < columns.rows.size(); ++i) {
    ZCLI_SchemaColumn column;
    column.name = rowText(columns, i, "name");
    column.type = rowText(columns, i, "type");
    column.nullable = !isTrueText(rowValue(columns, i, "notnull"));
    column.default_ = rowValue(columns, i, "dflt_value");
    object.columns.push_back(std::move(column));
  }
  ZCLI_QueryRows const indexes = querySqliteRows(database, "PRAGMA index_list(" + name + ")");
  for (size_t i = 0; i < indexes.rows.size(); ++i) {
    ZCLI_SchemaIndex index{rowText(indexes, i, "name"), isTrueText(rowValue(indexes, i, "unique")), {}, {}};
    ZCLI_QueryRows const parts =
        querySqliteRows(database, "PRAGMA index_info(" + quoteSqlText(index.name, '\'') + ")");
    for (size_t j = 0; j < parts.rows.size(); ++j) index.columns.push_back(rowText(parts, j, "name"));
    object.indexes.push_back(std::move(index));
  }
}

std::string buildSqliteSchemaJson(tqr::zsql::I_SqliteDatabase& database) {
  // sqlite_master is the catalogue's name in every library version; the
  // linked one predates its newer alias sqlite_schema. The library keeps
  // only names beginning "sqlite_" for itself, and an unescaped "_" in the
  // pattern would leave out a user's "sqlitely" too.
  ZCLI_QueryRows const tables = querySqliteRows(
      database,
      "SELECT 'main' AS table_schema, name, type FROM main.sqlite_master WHERE type IN ('table', 'view') AND "
      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
  std::vector<ZCLI_SchemaObject> objects;
  for (size_t i = 0; i < tables.rows.size(); ++i) {
    ZCLI_SchemaObject object;
    object.schema = rowValue(tables, i, "table_schema");
    object.name = rowText(tables, i, "name");
    object.kind = rowText(tables, i, "type");
    if (object.kind == "table") readSqliteObject(database, object);
    objects.push_back(std::move(object));
  }
  return buildAISchemaJson("sqlite", std::move(objects), nullptr, nullptr);
}

}  // namespace ZCLI
