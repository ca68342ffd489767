// The card table and the engines' entries.
#include "tools/guidance/ai_help.h"

namespace ZCLI {

std::array<ZCLI_AIHelpCard, 8> const& aiHelpCards() {
  static constexpr std::array<ZCLI_AIHelpCard, 8> kCards = {{
      {"binary-link",
       "BinaryLink relationships",
       "Create named table-to-table relationships, including many-to-many links.",
       {"Model a relationship that needs cardinality and referential actions."},
       {"Do not use it for a one-to-many relation that an existing natural key already covers, or where "
        "ObjectPtr fits."},
       {"Do not infer relationships from similarly named columns; inspect SHOW LINKS first.",
        "Validate linking and join syntax against the SQL reference."},
       {"CREATE BINARY LINK link_name ON TABLES (left_table, right_table) AS MANY TO MANY ON DELETE RESTRICT",
        "SELECT left_table.RecID, right_table.RecID FROM left_table INNER JOIN right_table ON link_name"}},
      {"objectptr",
       "ObjectPtr relationships",
       "Create a direct one-to-many relationship that stores the target table's system RecID.",
       {"Use when a relationship can target RecID instead of a user-defined key; it avoids separate key "
        "field."},
       {"Do not use it as a foreign key to an arbitrary user-defined column."},
       {"A unique ObjectPtr creates a one-to-one relationship; otherwise it is one-to-many."},
       {"CREATE TABLE object_child(parent_id OBJECTPTR CONSTRAINT object_parent_child REFERENCES "
        "object_parent)"}},
      {"relations",
       "Relationship discovery",
       "Use SHOW LINKS as the authoritative relationship catalogue.",
       {"Map existing ObjectPtr, RdbLink, and BinaryLink relationships."},
       {},
       {"Do not derive cardinality from a field type or naming convention.",
        "SHOW LINKS contains definition metadata, not live association counts,"},
       {"SHOW LINKS", "SELECT fld_name, fld_kind, fld_linked_tables FROM (SHOW LINKS)"}},
      {"triggers",
       "Triggers",
       "Zarquine triggers support DML, LINK and UNLINK on named links, and STARTUP or SHUTDOWN on the "
       "database.",
       {"Use BEFORE FOR EACH ROW to change NEW values, or AFTER LINK and AFTER UNLINK to audit relationship "
        "changes."},
       {},
       {"INSTEAD OF is valid for views, not tables.", "OLD and NEW are unavailable in statement triggers.",
        "Only BEFORE FOR EACH ROW can assign NEW; OLD cannot be assigned."},
       {"CREATE TRIGGER set_now BEFORE INSERT ON table_name FOR EACH ROW BEGIN NEW.column_name = NOW(); END",
        "CREATE OR REPLACE TRIGGER audit_link AFTER LINK ON link_name BEGIN INSERT INTO audit_table "
        "VALUES(1); END"}},
      {"types",
       "Types and enums",
       "Use Zarquine type declarations for constrained named values.",
       {"Use when the model requires an enum or documented Zarquine type."},
       {},
       {"Confirm declaration, casting, storage, and migration rules.",
        "Do not translate another dialect's type syntax without checking compatibility."},
       {"CREATE TYPE IF NOT EXISTS colors AS ENUM8( 'red', 'green', 'blue' );",
        "SELECT SUM(CASE WHEN state = 'pending' THEN 1 ELSE 0 END) FROM message;"}},
      {"fts",
       "Full-text search",
       "Use Zarquine full-text search after confirming indexes and extensions.",
       {"Use for text search beyond ordinary string predicates."},
       {"Do not use full-text search unless the query needs MATCH or FTS_SEARCH; use ordinary predicates "
        "otherwise."},
       {"Do not assume another engine's MATCH syntax or ranking function.",
        "Confirm prerequisites, index DDL, query syntax, and ranking semantics."},
       {"CREATE FTS INDEX article_fts ON articles(title, body) WITH ANALYZER 'icu' LANGUAGE 'uk';",
        "SELECT title FROM articles WHERE (title, body) MATCH '+grammar +fts'",
        "SELECT RecId, score FROM CALL fts_search('article_fts', '+grammar +fts', 10)"}},
      {"functions",
       "Functions",
       "Zarquine provides wide set of functions.",
       {},
       {},
       {"Check function meta-info with SHOW PROCEDURES ALL",
        "Do not assume another SQL dialect provides the same function names or argument order."},
       {"SHOW PROCEDURES ALL;", "SELECT * FROM (SHOW PROCEDURES ALL) WHERE fld_Procedure = 'abs';"}},
      {"identifiers",
       "Identifiers and metadata",
       "Quote identifiers and inspect metadata with Zarquine SHOW commands.",
       {"Use before generating SQL for reserved, mixed-case, or escaped names."},
       {},
       {"Do not parse SHOW output with an unquoted comma split.",
        "Preserve escaped double quotes in identifiers."},
       {"SHOW TABLES", "SHOW ZIDENTS"}},
  }};
  return kCards;
}

ZCLI_AIHelpEngine const& aiHelpEngine(ZCLI_EEngine engine) {
  static constexpr ZCLI_AIHelpEngine kSqlite{"sqlite", "https://www.sqlite.org/lang.html", false};
  static constexpr ZCLI_AIHelpEngine kDuckDB{"duckdb", "https://duckdb.org/docs/sql/introduction", false};
  static constexpr ZCLI_AIHelpEngine kNative{"didorudedi", ZCLI_SQL_REFERENCE_URL, true};
  switch (engine) {
    case ZCLI_EEngine::SQLite:
      return kSqlite;
    case ZCLI_EEngine::DuckDB:
      return kDuckDB;
    default:
      return kNative;
  }
}

}  // namespace ZCLI
