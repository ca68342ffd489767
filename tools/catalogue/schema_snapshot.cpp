#include "tools/catalogue/schema_snapshot.h"

#include <algorithm>

#include "tools/console/console_output.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/strings/string.h"

namespace ZCLI {
namespace {

void writeOptionalString(std::ostringstream& out, OptionalText const& text) {
  if (text)
    writeSchemaJsonString(out, *text);
  else
    out << "null";
}

void writeBool(std::ostringstream& out, bool value) {
  out << (value ? "true" : "false");
}

template <class Item, class Write>
void writeArray(std::ostringstream& out, std::vector<Item> const& items, Write write) {
  out << '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out << ',';
    write(items[i]);
  }
  out << ']';
}

}  // namespace

std::string_view nativeSqlReferenceUrl() {
  return ZCLI_SQL_REFERENCE_URL;
}

void writeSchemaJsonString(std::ostringstream& out, std::string_view text) {
  tqr::String string(text.data(), static_cast<int>(text.size()), tqr::GetConverter_UTF8());
  string.addJsonEncoding();
  char const* utf8 = string.getBufferUtf8();
  std::string_view const encoded = text.empty() || !utf8 ? std::string_view() : std::string_view(utf8);
  out << '"';
  if (!outputOnTerminal()) {
    out << encoded;
  } else {
    // A terminal acts on DEL and the C1 controls (U+009B starts a sequence):
    // there they go as their escapes, the same JSON text; a file or a pipe
    // gets the bytes.
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < encoded.size(); ++i) {
      auto const byte = static_cast<unsigned char>(encoded[i]);
      bool const c1 = byte == 0xC2 && i + 1 < encoded.size() &&
                      static_cast<unsigned char>(encoded[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(encoded[i + 1]) <= 0x9F;
      if (byte != 0x7F && !c1) {
        out << encoded[i];
        continue;
      }
      unsigned const unit = c1 ? static_cast<unsigned char>(encoded[++i]) : byte;
      out << "\\u00" << kHex[unit >> 4] << kHex[unit & 0xF];
    }
  }
  out << '"';
}

void writeSchemaJsonNumber(std::ostringstream& out, OptionalText const& text) {
  bool digits = text && !text->empty() &&
                std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits)
    out << *text;
  else
    out << "null";
}

void writeSchemaObjectJson(std::ostringstream& out, ZCLI_SchemaObject const& object) {
  out << "{\"schema\":";
  writeOptionalString(out, object.schema);
  out << ",\"name\":";
  writeSchemaJsonString(out, object.name);
  out << ",\"kind\":";
  writeSchemaJsonString(out, object.kind);
  out << ",\"columns\":";
  writeArray(out, object.columns, [&](ZCLI_SchemaColumn const& column) {
    out << "{\"name\":";
    writeSchemaJsonString(out, column.name);
    out << ",\"type\":";
    writeSchemaJsonString(out, column.type);
    out << ",\"nullable\":";
    writeBool(out, column.nullable);
    out << ",\"default\":";
    writeOptionalString(out, column.default_);
    out << ",\"max_length\":";
    writeSchemaJsonNumber(out, column.max_length);
    out << ",\"precision\":";
    writeSchemaJsonNumber(out, column.precision);
    out << ",\"scale\":";
    writeSchemaJsonNumber(out, column.scale);
    out << '}';
  });
  out << ",\"indexes\":";
  writeArray(out, object.indexes, [&](ZCLI_SchemaIndex const& index) {
    out << "{\"name\":";
    writeSchemaJsonString(out, index.name);
    out << ",\"unique\":";
    writeBool(out, index.unique);
    out << ",\"columns\":";
    writeArray(out, index.columns, [&](std::string const& column) { writeSchemaJsonString(out, column); });
    out << ",\"definition\":";
    writeOptionalString(out, index.definition);
    out << '}';
  });
  out << ",\"constraints\":";
  writeArray(out, object.constraints, [&](ZCLI_SchemaConstraint const& constraint) {
    out << "{\"name\":";
    writeSchemaJsonString(out, constraint.name);
    out << ",\"kind\":";
    writeSchemaJsonString(out, constraint.kind);
    out << ",\"definition\":";
    writeOptionalString(out, constraint.definition);
    out << '}';
  });
  out << ",\"definition\":null,\"vendor\":{}}";
}

void writeSchemaLinkJson(std::ostringstream& out, ZCLI_SchemaLink const& link) {
  out << "{\"id\":";
  writeSchemaJsonString(out, link.id);
  out << ",\"name\":";
  writeSchemaJsonString(out, link.name);
  out << ",\"kind\":";
  writeSchemaJsonString(out, link.kind);
  out << ",\"key_fields\":";
  writeOptionalString(out, link.key_fields);
  out << ",\"pointer_fields\":";
  writeOptionalString(out, link.pointer_fields);
  out << ",\"left_type\":";
  writeOptionalString(out, link.left_type);
  out << ",\"right_type\":";
  writeOptionalString(out, link.right_type);
  out << ",\"branch_count\":";
  writeOptionalString(out, link.branch_count);
  out << ",\"temporary\":";
  writeBool(out, link.temporary);
  out << ",\"on_delete\":";
  writeOptionalString(out, link.on_delete);
  out << ",\"on_update\":";
  writeOptionalString(out, link.on_update);
  out << ",\"owner\":";
  writeOptionalString(out, link.owner);
  out << ",\"linked_tables\":";
  writeOptionalString(out, link.linked_tables);
  out << '}';
}

bool compareSchemaObjects(ZCLI_SchemaObject const& a, ZCLI_SchemaObject const& b) {
  // std::string compares its bytes as unsigned characters.
  std::string const& schemaA = a.schema ? *a.schema : std::string();
  std::string const& schemaB = b.schema ? *b.schema : std::string();
  if (int order = schemaA.compare(schemaB); order != 0) return order < 0;
  return a.name.compare(b.name) < 0;
}

std::vector<std::string> detectAITopics(std::vector<ZCLI_SchemaLink> const& links) {
  std::vector<std::string> topics;
  if (!links.empty()) topics.emplace_back("relations");
  for (ZCLI_SchemaLink const& link : links) {
    if (link.kind == "BinaryLink") topics.emplace_back("binary-link");
    if (link.kind == "ObjectPtr") topics.emplace_back("objectptr");
  }
  std::sort(topics.begin(), topics.end());
  topics.erase(std::unique(topics.begin(), topics.end()), topics.end());
  return topics;
}

std::string buildAISchemaJson(std::string_view engine, std::vector<ZCLI_SchemaObject> objects,
                              std::vector<ZCLI_SchemaLink> const* links,
                              std::vector<std::string> const* topics) {
  std::sort(objects.begin(), objects.end(), compareSchemaObjects);
  std::ostringstream out;
  out << "{\"format\":\"zcli-ai-schema\",\"version\":1,\"engine\":";
  writeSchemaJsonString(out, engine);
  out << ",\"objects\":";
  writeArray(out, objects, [&](ZCLI_SchemaObject const& object) { writeSchemaObjectJson(out, object); });
  out << ",\"vendor\":{";
  writeSchemaJsonString(out, engine);
  out << ":{";
  if (links) {
    out << "\"links\":";
    writeArray(out, *links, [&](ZCLI_SchemaLink const& link) { writeSchemaLinkJson(out, link); });
  }
  if (topics) {
    if (links) out << ',';
    out << "\"guidance\":{\"id\":";
    writeSchemaJsonString(out, "zarquine-zsql");
    out << ",\"documentation_url\":";
    writeSchemaJsonString(out, nativeSqlReferenceUrl());
    out << ",\"detected_topics\":";
    writeArray(out, *topics, [&](std::string const& topic) { writeSchemaJsonString(out, topic); });
    out << '}';
  }
  out << "}}}";
  return out.str();
}

}  // namespace ZCLI
