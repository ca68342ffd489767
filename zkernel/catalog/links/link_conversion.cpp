#include "zkernel/catalog/links/link_conversion.h"

#include <cstdint>
#include <vector>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/catalog/value_links/value_link_rules.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

using Ids = std::vector<uint32_t>;

ZObjectPtr* PointerFieldOf(I_Link& link) {
  return dynamic_cast<ZObjectPtr*>(&link);
}

I_TableEx* KernelTableOf(smart_ptr<I_Table> const& table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

// The names of links on one side of an error.
String Names(I_Link& first, I_Link* second = nullptr) {
  String names = LinkNameOf(first);
  if (second) {
    names += u", ";
    names += LinkNameOf(*second);
  }
  return names;
}

[[noreturn]] void Refuse(uint32_t code, String const& sources, String const& targets) {
  throw xLinkError(code, sources.c_str(), targets.c_str());
}

Ids IdsOf(I_SetIterator* walk) {
  Ids ids;
  if (walk)
    for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem()) ids.push_back(id);
  return ids;
}

// The records of table `to` that the link links to record `recID` of table
// `from` (one of its two tables).
Ids Linked(I_Link& link, uint32_t recID, I_Table* from, I_Table* to) {
  I_LinkEx* ex = LinkExOf(&link);
  if (!ex) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(link).c_str());
  ERecursionDirection const direction =
      ex->get_Table(1).get() == from ? kFromParentToChild : kFromChildToParent;
  smart_ptr<I_RowSet> found = ex->FindLinked(recID, from, to, direction);
  return found ? IdsOf(found->MakeNewIterator().get()) : Ids{};
}

// The existing records of a table, in record order.
Ids RecordsOf(I_Table* table) {
  Ids ids;
  I_TableEx* ex = KernelTableOf(smart_ptr<I_Table>(table));
  if (!ex) return ids;
  for (uint32_t recID = 1, last = ex->get_PhysicalRecordCount(); recID <= last; ++recID)
    if (ex->get_RecordExists(recID)) ids.push_back(recID);
  return ids;
}

// Links a record of branch 1 with one of branch 2.
void LinkPairOf(I_Link& link, uint32_t left, uint32_t right) {
  I_LinkEx* ex = LinkExOf(&link);
  if (!ex) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(link).c_str());
  ex->LinkRecords(LinkPair{left, right});
}

// The side types of a binary-kind link; false for a link of no such kind.
bool SideTypes(I_Link& link, uint16_t& left, uint16_t& right) {
  auto* two = static_cast<I_Link2*>(link.QueryInterface(kIID_Link2));
  if (!two) return false;
  left = two->get_LeftType();
  right = two->get_RightType();
  return true;
}

bool BranchOneIsOne(I_Link& link) {
  uint16_t left = 0, right = 0;
  return SideTypes(link, left, right) && left == kLinkSide_One;
}

bool IsManyToMany(I_Link& link) {
  uint16_t left = 0, right = 0;
  return SideTypes(link, left, right) && left == kLinkSide_Many && right == kLinkSide_Many;
}

I_Table* TableOf(I_Link& link, uint32_t side) {
  return LinkTableOf(link, side).get();
}

I_LinkOnValues& OnValues(I_Link& link) {
  auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kInterfaceId));
  if (!values) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(link).c_str());
  return *values;
}

I_Field* RecIDFieldOf(I_Table* table) {
  I_TableEx* ex = KernelTableOf(smart_ptr<I_Table>(table));
  I_Field* field = ex ? ex->FindField(String(u"RecID")) : nullptr;
  return field && field->get_Type() == kTypeRecID ? field : nullptr;
}

// The target's first key and pointer fields, after the checks that neither
// may be a method (a RecID key is one, and is taken).
struct ValueFields {
  I_Field* key;
  I_Field* pointer;
  I_Field* recID;
};

ValueFields CheckedValueFields(I_Link& source, I_Link& target) {
  I_LinkOnValues& values = OnValues(target);
  smart_ptr<I_Field> key = values.get_KeyField(1);
  smart_ptr<I_Field> pointer = values.get_PtrField(1);
  if (!key || !pointer) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(target).c_str());
  I_Field* recID = RecIDFieldOf(TableOf(target, 1));
  if (key->get_IsMethod() && key.get() != recID)
    Refuse(ERR_LINK_CONVERT_TARGET_KEY_METHOD, Names(source), Names(target));
  if (pointer->get_IsMethod()) Refuse(ERR_LINK_CONVERT_TARGET_PTR_METHOD, Names(source), Names(target));
  return {key.get(), pointer.get(), recID};
}

// Copies values into a field with its index off; the field ends indexed.
void CopyIndexedOff(I_Field& target, I_Field& source) {
  target.put_Indexed(false);
  CopyFieldValues(target, source);
  target.put_Indexed(true);
}

// The field's values of the records, which a failing statement writes
// back: the field is written beside the table's record paths, which note
// their own.
void NoteOldValues(I_Field& field, I_TableEx& table, Ids const& records) {
  ChangeJournal* journal = ChangeJournal::Current();
  auto* ex = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  if (!journal || !ex) return;
  std::vector<std::pair<uint32_t, smart_ptr<I_Value>>> old;
  for (uint32_t record : records) {
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    ex->ReadValueInto(record, *value);
    old.emplace_back(record, std::move(value));
  }
  journal->Note(table.get_DatabasePtr(), [kept = smart_ptr<I_Field>(&field), old = std::move(old)] {
    StGlobalEngineLock lock;
    for (auto const& [record, value] : old) WriteFieldValue(*kept, {record}, *value);
  });
}

// Writes into `field` of the records the source links to each record of
// branch 1 the value `valueOf` gives for that record and the first of them.
// The checks of the field's table over it meet every written record, as an
// update would (its triggers do not fire).
template <class ValueOf>
void WriteLinked(I_Link& source, I_Field& field, ValueOf const& valueOf) {
  I_Table* one = TableOf(source, 1);
  I_Table* many = TableOf(source, 2);
  I_TableEx* table = KernelTableOf(smart_ptr<I_Table>(many));
  Ids written;
  for (uint32_t left : RecordsOf(one)) {
    Ids const rights = Linked(source, left, one, many);
    if (rights.empty()) continue;
    I_Value const& value = valueOf(left, rights.front());
    if (table) NoteOldValues(field, *table, rights);
    WriteFieldValue(field, rights, value);
    written.insert(written.end(), rights.begin(), rights.end());
  }
  if (table) {
    smart_ptr<I_Field> const fields[] = {smart_ptr<I_Field>(&field)};
    CheckRecordsOverFields(*table, fields, written);
  }
}

void WriteLinkedIds(I_Link& source, I_Field& field) {
  smart_ptr<I_Value> id(internal::CreateValue(kTypeULong, 0, nullptr, nullptr));
  WriteLinked(source, field, [&](uint32_t left, uint32_t) -> I_Value const& {
    id->put_ULong(left);
    return *id;
  });
}

// Whether any record of the table holds a key in the field.
bool HoldsAKey(I_Field& key, I_Table* table) {
  auto* ex = static_cast<I_FieldEx*>(key.QueryInterface(kIID_FieldEx));
  if (!ex) return false;
  smart_ptr<I_Value> value = key.get_Value()->Clone(false);
  for (uint32_t record : RecordsOf(table)) {
    ex->ReadValueInto(record, *value);
    if (!value->get_IsNull()) return true;
  }
  return false;
}

// Writes each parent's key, as it holds it, into the pointers of its
// children: the key is the user's, and other links may point at it.
void WriteLinkedKeys(I_Link& source, I_Link& target, ValueFields const& fields) {
  auto* key = static_cast<I_FieldEx*>(fields.key->QueryInterface(kIID_FieldEx));
  if (!key) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(target).c_str());
  smart_ptr<I_Value> value = fields.key->get_Value()->Clone(false);
  WriteLinked(source, *fields.pointer, [&](uint32_t left, uint32_t right) -> I_Value const& {
    key->ReadValueInto(left, *value);
    if (value->get_IsNull())
      throw xLinkError(ERR_LINK_TO_NULL, LinkNameOf(target).c_str(), DecimalText(right).c_str(),
                       DecimalText(left).c_str());
    return *value;
  });
}

}  // namespace

void CheckLinkConversion(I_Link& source, I_Link& target) {
  if (&source == &target) Refuse(ERR_LINK_CONVERT, Names(source), Names(target));
  if (!BranchOneIsOne(source)) Refuse(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, Names(source), Names(target));
  if (TableOf(source, 1) != TableOf(target, 1) || TableOf(source, 2) != TableOf(target, 2))
    Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, Names(source), Names(target));
  if (LinkHasPairs(target)) Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, Names(source), Names(target));
}

void ConvertLinkToObjectPtr(I_Link& source, I_Link& target) {
  ZObjectPtr* pointer = PointerFieldOf(target);
  if (!pointer) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(target).c_str());
  WriteLinkedIds(source, *pointer);
}

void ConvertLinkToLinkOnValues(I_Link& source, I_Link& target) {
  ValueFields const fields = CheckedValueFields(source, target);
  if (fields.key != fields.recID && HoldsAKey(*fields.key, TableOf(target, 1)))
    return WriteLinkedKeys(source, target, fields);
  if (fields.key != fields.recID) {
    // A key column that holds nothing (as a link's making leaves it) takes
    // the record numbers: no stored key is lost.
    if (!fields.recID) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(target).c_str());
    if (I_TableEx* table = KernelTableOf(smart_ptr<I_Table>(TableOf(target, 1))))
      NoteOldValues(*fields.key, *table, RecordsOf(table));
    CopyIndexedOff(*fields.key, *fields.recID);
  }
  WriteLinkedIds(source, *fields.pointer);
}

void CopyLinkOnValues(I_Link& source, I_Link& target) {
  ValueFields const fields = CheckedValueFields(source, target);
  I_LinkOnValues& from = OnValues(source);
  smart_ptr<I_Field> key = from.get_KeyField(1);
  smart_ptr<I_Field> pointer = from.get_PtrField(1);
  if (!key || !pointer) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(source).c_str());
  if (fields.key != key.get() && fields.key != fields.recID) CopyIndexedOff(*fields.key, *key);
  if (fields.pointer != pointer.get()) CopyIndexedOff(*fields.pointer, *pointer);
}

void ConvertLinkToBinaryLink(I_Link& source, I_Link& target) {
  I_Table* one = TableOf(source, 1);
  I_Table* many = TableOf(source, 2);
  for (uint32_t left : RecordsOf(one))
    for (uint32_t right : Linked(source, left, one, many)) LinkPairOf(target, left, right);
}

void CheckLinkConcatenation(I_Link& first, I_Link& second, I_Link& target) {
  String const sources = Names(first, &second);
  String const targets = Names(target);
  if (!IsManyToMany(target)) Refuse(ERR_LINK_CONVERT_TARGET_MUSTBE_MM, sources, targets);
  if (&first == &second || &first == &target || &second == &target)
    Refuse(ERR_LINK_CONVERT, sources, targets);
  if (!BranchOneIsOne(first) || !BranchOneIsOne(second))
    Refuse(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, sources, targets);
  if (TableOf(first, 2) != TableOf(second, 2))
    Refuse(ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED, sources, targets);
  I_Table* p = TableOf(first, 1);
  I_Table* q = TableOf(second, 1);
  I_Table* t1 = TableOf(target, 1);
  I_Table* t2 = TableOf(target, 2);
  if ((p == t1 && q != t2) || (q == t1 && p != t2) || (p != t1 && q != t1))
    Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, sources, targets);
  if (LinkHasPairs(target)) Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, sources, targets);
}

void ConcatenateLinks(I_Link& first, I_Link& second, I_Link& target) {
  I_Table* p = TableOf(first, 1);
  I_Table* junction = TableOf(first, 2);
  I_Table* q = TableOf(second, 1);
  bool const firstIsLeft = TableOf(target, 1) == p;
  for (uint32_t left : RecordsOf(p))
    for (uint32_t middle : Linked(first, left, p, junction))
      for (uint32_t right : Linked(second, middle, junction, q))
        firstIsLeft ? LinkPairOf(target, left, right) : LinkPairOf(target, right, left);
}

void CheckLinkSplit(I_Link& source, I_Link& first, I_Link& second) {
  String const sources = Names(source);
  String const targets = Names(first, &second);
  if (&source == &first || &source == &second || &first == &second)
    Refuse(ERR_LINK_CONVERT, sources, targets);
  if (TableOf(first, 2) != TableOf(second, 2))
    Refuse(ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED, sources, targets);
  I_Table* s1 = TableOf(source, 1);
  I_Table* s2 = TableOf(source, 2);
  I_Table* u = TableOf(first, 1);
  I_Table* v = TableOf(second, 1);
  if ((u == s1 && s2 != v) || (u == s2 && s1 != v) || (u != s1 && u != s2))
    Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, sources, targets);
  if (LinkHasPairs(first) || LinkHasPairs(second))
    Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, sources, targets);
}

void SplitLink(I_Link& source, I_Link& first, I_Link& second) {
  I_Table* s1 = TableOf(source, 1);
  I_Table* s2 = TableOf(source, 2);
  I_Table* junction = TableOf(first, 2);
  if (!junction) throw xLinkError(ERR_LINK_CONVERT, LinkNameOf(first).c_str());
  bool const firstTakesBranchOne = TableOf(first, 1) == s1;
  for (uint32_t a : RecordsOf(s1))
    for (uint32_t b : Linked(source, a, s1, s2)) {
      junction->SetBlank(kValueAccess_ForAdd);
      uint32_t const middle = junction->AddRecord();
      LinkPairOf(first, firstTakesBranchOne ? a : b, middle);
      LinkPairOf(second, firstTakesBranchOne ? b : a, middle);
    }
}

void FillObjectPtrFromKeys(I_Field& objectPtr, I_Field& key, I_Field& foreignKey) {
  auto* pointer = dynamic_cast<ZObjectPtr*>(&objectPtr);
  if (!pointer)
    throw xFieldError(ERR_FIELD_WRONG_TYPE, objectPtr.get_Name().c_str(),
                      objectPtr.get_TypeString(nullptr).c_str());
  // The search of each key's children goes through the index.
  if (!foreignKey.get_Indexed()) foreignKey.put_Indexed(true);
  pointer->ConvertFromRDB(&key, &foreignKey);
  if (foreignKey.get_Unique() && !objectPtr.get_Unique()) objectPtr.put_Unique(true);
}

}  // namespace tqr
