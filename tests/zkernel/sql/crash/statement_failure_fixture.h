// The fixture of the sweeps that make one disk operation fail while a
// session goes on, and what a failure names of a state it did not find.
#pragma once

#include <set>
#include <string>

#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr::test {

// "parent" (a primary key, a UNIQUE text, an indexed text, a TEXT and a
// BLOB, some over a page) with a trigger noting each update in "audit";
// "child", whose rows go with their parent, with an indexed number and an
// indexed calculated column; "incoming", the rows a MERGE brings; the view
// "totals", the sequence "ids" and the procedure "restock", which changes
// a parent's children and notes it in "audit". "later" takes the statement
// run after the failure, and is no part of the state.
inline std::string FixtureText() {
  std::string text =
      "CREATE TABLE parent (id LONG PRIMARY KEY, code VARCHAR(12) UNIQUE, name VARCHAR(40), note TEXT, "
      "payload BLOB);"
      "CREATE INDEX parent_name ON parent (name);"
      "CREATE TABLE child (id LONG PRIMARY KEY, pid LONG REFERENCES parent (id) ON DELETE CASCADE, "
      "qty LONG, label VARCHAR(60), twice LONG METHOD('qty * 2') INDEXED);"
      "CREATE INDEX child_qty ON child (qty);"
      "CREATE TABLE audit (n LONG, what VARCHAR(20));"
      "CREATE TRIGGER parent_changed AFTER UPDATE ON parent FOR EACH ROW "
      "INSERT INTO audit VALUES (NEW.id, 'changed');"
      "CREATE TABLE incoming (id LONG, code VARCHAR(12), name VARCHAR(40));"
      "CREATE TABLE later (n LONG);"
      "CREATE SEQUENCE ids START 100;"
      "CREATE VIEW totals AS SELECT pid, SUM(qty) AS total FROM child GROUP BY pid;"
      "INSERT INTO parent VALUES ";
  for (int id = 1; id <= 6; ++id) {
    std::string const n = std::to_string(id);
    std::string const note = id % 3 == 2 ? std::string(5000, static_cast<char>('a' + id)) : "note " + n;
    std::string const payload = id == 3 ? "REPEAT('b', 3000)" : id % 2 == 0 ? "NULL" : "'bytes " + n + "'";
    text += (id > 1 ? ", (" : "(") + n + ", 'P" + n + "', 'name " + std::to_string(id % 3) + "', '" + note +
            "', " + payload + ")";
  }
  text += "; INSERT INTO child (id, pid, qty, label) VALUES ";
  for (int id = 1; id <= 18; ++id) {
    std::string const n = std::to_string(id);
    text += (id > 1 ? ", (" : "(") + n + ", " + std::to_string((id - 1) / 3 + 1) + ", " +
            (id % 7 == 0 ? std::string("NULL") : std::to_string(id % 5)) + ", 'label " + n + "')";
  }
  text +=
      "; INSERT INTO audit VALUES (0, 'made');"
      "INSERT INTO incoming VALUES (2, 'P2', 'merged 2'), (30, 'P30', 'new 30'), (31, 'P31', 'new 31');"
      "CREATE PROCEDURE restock(p LONG, q LONG) BEGIN UPDATE child SET qty = qty + q WHERE pid = p; "
      "INSERT INTO audit VALUES (p, 'restock'); END";
  return text;
}

// The fixture's state: the tables, their rows and indexes, the view's rows.
inline std::string FixtureStateOf(zsql::I_SqlDatabase& sql, std::string& mismatch) {
  return SchemaAndRowsState(sql, true, mismatch, "later") +
         Joined(RowsOf(sql, "SELECT * FROM totals ORDER BY pid"));
}

// The lines of `wanted` that `got` lacks and those it has besides, each set
// in order: what a failure names.
inline std::string Difference(std::string const& wanted, std::string const& got) {
  auto lines = [](std::string const& text) {
    std::multiset<std::string> set;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
      set.insert(text.substr(begin, end - begin));
    return set;
  };
  std::multiset<std::string> const a = lines(wanted);
  std::multiset<std::string> const b = lines(got);
  std::string text;
  for (std::string const& line : a)
    if (!b.count(line)) text += "- " + line.substr(0, 160) + "\n";
  for (std::string const& line : b)
    if (!a.count(line)) text += "+ " + line.substr(0, 160) + "\n";
  return text;
}

}  // namespace tqr::test
