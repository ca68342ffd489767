#include "zkernel/catalog/links/link_texts.h"

#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_direction.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

namespace {

ZObjectPtr const* AsObjectPtr(I_Link const& link) {
  return dynamic_cast<ZObjectPtr const*>(&link);
}

I_LinkOnValues const* AsLinkOnValues(I_Link const& link) {
  return dynamic_cast<I_LinkOnValues const*>(&link);
}

void AppendName(String& text, const String& name) {
  text += name;
  text += u' ';
}

// The names of a link on values' key fields (or pointer fields), pair by pair.
String OnValuesNames(I_LinkOnValues const& link, bool keys) {
  String text;
  for (uint32_t position = 1; position <= link.get_FieldCount(); ++position) {
    smart_ptr<I_Field> field = keys ? link.get_KeyField(position) : link.get_PtrField(position);
    if (field) AppendName(text, field->get_Name());
  }
  return text;
}

// The table of branch 1 or 2 of any link.
smart_ptr<I_Table> BranchTable(I_Link const& link, int32_t side) {
  I_LinkEx const* face = LinkExOf(&link);
  return face ? face->get_Table(static_cast<uint32_t>(side)) : nullptr;
}

}  // namespace

uint32_t LinkDirection(I_Link const& link, I_Table const* a, I_Table const* b) {
  smart_ptr<I_Table> const branch1 = BranchTable(link, ZObjectPtr::kLeftSide);
  smart_ptr<I_Table> const branch2 = BranchTable(link, ZObjectPtr::kRightSide);
  if (!branch1 || !branch2) return kLinkNotBetween;
  return LinkDirection(branch1.get(), branch2.get(), a, b);
}

bool LinkOnValuesFieldNames(I_Link const& link, String& keyNames, String& pointerNames) {
  I_LinkOnValues const* onValues = AsLinkOnValues(link);
  if (onValues == nullptr) return false;
  keyNames += OnValuesNames(*onValues, true);
  pointerNames += OnValuesNames(*onValues, false);
  return true;
}

String LinkKeyFieldNames(I_Link const& link) {
  if (I_LinkOnValues const* onValues = AsLinkOnValues(link)) return OnValuesNames(*onValues, true);
  String text;
  if (AsObjectPtr(link) != nullptr) AppendName(text, String(u"RecID"));
  return text;
}

String LinkPtrFieldNames(I_Link const& link) {
  if (I_LinkOnValues const* onValues = AsLinkOnValues(link)) return OnValuesNames(*onValues, false);
  String text;
  if (ZObjectPtr const* pointer = AsObjectPtr(link)) AppendName(text, pointer->get_Name());
  return text;
}

String LinkTableNames(I_Link const& link) {
  String text;
  for (int32_t side : {ZObjectPtr::kLeftSide, ZObjectPtr::kRightSide})
    if (smart_ptr<I_Table> table = BranchTable(link, side)) AppendName(text, table->get_Name());
  return text;
}

}  // namespace tqr
