// SET PROPERTY and GET PROPERTY of a trigger, an index style, an index, a
// constraint (OF CONSTRAINT table.constraint), a sequence and a user type.
// Their few built-in properties are read-only; every other name is a
// user-defined property stored with the object. An object that keeps no
// schema record of its own (no schema-storable face) is refused with
// xFeatureError ERR_FEATURE_NOT_SUPPORTED, but a trigger, which simply has
// no user-defined properties then. A constraint, sequence or type name that
// names a defined SQL variable stands for the variable's text.
//
// An index name that denotes a full-text index answers GET with a fixed set
// of names compared exactly ("Type", "Fields", "Analyzer", "Language",
// "Valid", "PropertyCount"; any other gives the empty text) and refuses any
// SET with xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED.
#pragma once

#include <optional>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/sql/properties/property_statement.h"

namespace tqr::zsql {

enum class ESmallObjectKind : uint8_t { kTrigger, kIndexStyle, kIndex, kConstraint, kSequence, kType };

class Node_SetProperty_SmallObject final : public Node_SetProperty {
 public:
  Node_SetProperty_SmallObject(ESmallObjectKind kind, String name, String second);
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_SmallObject(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;
  std::function<smart_ptr<I_Unknown>()> TargetFinder(SqlEnvironment& environment) const override;

 private:
  Node_SetProperty_SmallObject(Node_SetProperty_SmallObject const& other);

  ESmallObjectKind mKind;
  String mName;
  String mSecondName;
  smart_ptr<I_Unknown> mObject;
  bool mFullText = false;
};

class Node_GetProperty_SmallObject final : public Node_GetProperty {
 public:
  Node_GetProperty_SmallObject(ESmallObjectKind kind, String name, String second);
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_SmallObject(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  void Resolve(SqlEnvironment& environment) override;
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_SmallObject(Node_GetProperty_SmallObject const& other);
  smart_ptr<I_ENode> BuiltInValue(String const& name, bool& found) const;
  smart_ptr<I_ENode> FullTextValue(String const& name) const;

  ESmallObjectKind mKind;
  String mName;
  String mSecondName;
  smart_ptr<I_Unknown> mObject;
  std::optional<FtsIndexCatalogRef> mFullText;
};

// The words of GET PROPERTY Events and Time of a trigger: each set event
// flag's word with a blank after it ("Unknown" for none); "Instead of".
String TriggerEventsText(uint16_t events);
char const* TriggerTimeText(int32_t time);

}  // namespace tqr::zsql
