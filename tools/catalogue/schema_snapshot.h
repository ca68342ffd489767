// The schema snapshot: every table and view of a database with its columns,
// indexes and constraints, and for the native engine its links and the
// guidance topics they suggest, as one JSON document without blanks between
// tokens. Texts are UTF-8; an absent optional text is written as null.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ZCLI {

using OptionalText = std::optional<std::string>;

struct ZCLI_SchemaColumn {
  std::string name;
  std::string type;
  bool nullable = false;
  OptionalText default_;
  OptionalText max_length;
  OptionalText precision;
  OptionalText scale;
};

struct ZCLI_SchemaIndex {
  std::string name;
  bool unique = false;
  std::vector<std::string> columns;
  OptionalText definition;
};

struct ZCLI_SchemaConstraint {
  std::string name;
  std::string kind;
  OptionalText definition;
};

struct ZCLI_SchemaObject {
  OptionalText schema;
  std::string name;
  std::string kind;
  std::vector<ZCLI_SchemaColumn> columns;
  std::vector<ZCLI_SchemaIndex> indexes;
  std::vector<ZCLI_SchemaConstraint> constraints;
};

struct ZCLI_SchemaLink {
  std::string id;
  std::string name;
  std::string kind;
  OptionalText key_fields;
  OptionalText pointer_fields;
  OptionalText left_type;
  OptionalText right_type;
  OptionalText branch_count;
  bool temporary = false;
  OptionalText on_delete;
  OptionalText on_update;
  OptionalText owner;
  OptionalText linked_tables;
};

// The document without a final line feed. The objects are sorted by
// (schema, name); links and topics, when given, fill the engine's vendor block.
std::string buildAISchemaJson(std::string_view engine, std::vector<ZCLI_SchemaObject> objects,
                              std::vector<ZCLI_SchemaLink> const* links,
                              std::vector<std::string> const* topics);

// The card ids the links suggest, sorted and each once.
std::vector<std::string> detectAITopics(std::vector<ZCLI_SchemaLink> const& links);

// Bytewise order of (schema, name); an absent schema is the empty text.
bool compareSchemaObjects(ZCLI_SchemaObject const& a, ZCLI_SchemaObject const& b);

void writeSchemaJsonString(std::ostringstream& out, std::string_view text);
// Digits only are a number; anything else, absent or empty, is null.
void writeSchemaJsonNumber(std::ostringstream& out, OptionalText const& text);
void writeSchemaObjectJson(std::ostringstream& out, ZCLI_SchemaObject const& object);
void writeSchemaLinkJson(std::ostringstream& out, ZCLI_SchemaLink const& link);

// The native dialect's reference, which the guidance block points to.
std::string_view nativeSqlReferenceUrl();

}  // namespace ZCLI
