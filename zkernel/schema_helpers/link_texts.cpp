#include "zkernel/schema_helpers/link_texts.h"

#include "zkernel/fields/fld_object_ptr.h"
#include "zkernel/schema_helpers/link_direction.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

namespace {

ZObjectPtr const* AsObjectPtr(I_Link const& link) {
  return dynamic_cast<ZObjectPtr const*>(&link);
}

void AppendName(String& text, const String& name) {
  text += name;
  text += u' ';
}

}  // namespace

uint32_t LinkDirection(I_Link const& link, I_Table const* a, I_Table const* b) {
  ZObjectPtr const* pointer = AsObjectPtr(link);
  if (pointer == nullptr) return kLinkNotBetween;
  smart_ptr<I_Table> const branch1 = pointer->get_LinkTable(ZObjectPtr::kLeftSide);
  smart_ptr<I_Table> const branch2 = pointer->get_LinkTable(ZObjectPtr::kRightSide);
  if (!branch1 || !branch2) return kLinkNotBetween;
  return LinkDirection(branch1.get(), branch2.get(), a, b);
}

bool LinkOnValuesFieldNames(I_Link const&, String&, String&) {
  // No link on values is built yet: every link here answers "not on values".
  return false;
}

String LinkKeyFieldNames(I_Link const& link) {
  String text;
  if (AsObjectPtr(link) != nullptr) AppendName(text, String(u"RecID"));
  return text;
}

String LinkPtrFieldNames(I_Link const& link) {
  String text;
  if (ZObjectPtr const* pointer = AsObjectPtr(link)) AppendName(text, pointer->get_Name());
  return text;
}

String LinkTableNames(I_Link const& link) {
  String text;
  ZObjectPtr const* pointer = AsObjectPtr(link);
  if (pointer == nullptr) return text;
  for (int32_t side : {ZObjectPtr::kLeftSide, ZObjectPtr::kRightSide})
    if (smart_ptr<I_Table> table = pointer->get_LinkTable(side)) AppendName(text, table->get_Name());
  return text;
}

}  // namespace tqr
