#include "zkernel/catalog/key_values/key_value_iterator.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

KeyValue_OnIndex_Iterator::KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp& store)
    : mStore(&store), mKey(store.MakeNewKeyHolder()), mHolder(new Value_Variant_null(store.get_Database())) {
  if (auto* index = dynamic_cast<Index_Imp*>(store.get_KeyIndex()))
    mIterator = smart_ptr<I_IndexIterator>(index->get_IndexIterator().get());
}

KeyValue_OnIndex_Iterator::~KeyValue_OnIndex_Iterator() {
  mHolder = nullptr;
  mValue = nullptr;
  mKey = nullptr;
  mIterator = nullptr;
}

INTERFACE_ITEM const* KeyValue_OnIndex_Iterator::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_KeyValueIterator, FaceOffset<I_KeyValueIterator>(this)},
                                          {0, 0}};
  return kTable;
}

bool KeyValue_OnIndex_Iterator::Positioned(uint32_t recID) {
  mRecID = recID;
  return recID != 0;
}

bool KeyValue_OnIndex_Iterator::MoveFirst() {
  // An empty store's index has no pages to walk.
  if (!mIterator || mStore->get_PairCount() == 0) return Positioned(0);
  return Positioned(mIterator->First());
}

bool KeyValue_OnIndex_Iterator::MoveNext() {
  if (!mIterator || mRecID == 0) return false;
  return Positioned(mIterator->Next(nullptr));
}

bool KeyValue_OnIndex_Iterator::MovePrev() {
  if (!mIterator || mRecID == 0) return false;
  return Positioned(mIterator->Prev(nullptr));
}

bool KeyValue_OnIndex_Iterator::ReadPair(I_Value*& key, I_Value*& value, bool variant) {
  if (mRecID == 0) return false;
  mIterator->ReadValue(*mKey);
  mStore->ReadValue(mRecID, *mHolder);
  key = mKey.get();
  if (variant) {
    value = mHolder.get();
    return true;
  }
  // A NULL value is handed out as the NULL holder itself.
  mValue = mHolder->get_IsNull() ? nullptr : mHolder->get_VariantValue();
  value = mValue ? mValue.get() : static_cast<I_Value*>(mHolder.get());
  return true;
}

bool KeyValue_OnIndex_Iterator::GetFirst(I_Value*& key, I_Value*& value) {
  return MoveFirst() && ReadPair(key, value, false);
}

bool KeyValue_OnIndex_Iterator::GetNext(I_Value*& key, I_Value*& value) {
  return MoveNext() && ReadPair(key, value, false);
}

bool KeyValue_OnIndex_Iterator::GetPrev(I_Value*& key, I_Value*& value) {
  return MovePrev() && ReadPair(key, value, false);
}

bool KeyValue_OnIndex_Iterator::GetFirstVariant(I_Value*& key, I_Value*& variant) {
  return MoveFirst() && ReadPair(key, variant, true);
}

bool KeyValue_OnIndex_Iterator::GetNextVariant(I_Value*& key, I_Value*& variant) {
  return MoveNext() && ReadPair(key, variant, true);
}

bool KeyValue_OnIndex_Iterator::GetPrevVariant(I_Value*& key, I_Value*& variant) {
  return MovePrev() && ReadPair(key, variant, true);
}

void KeyValue_OnIndex_Iterator::get_Key(I_Value*& key) {
  if (mRecID == 0) return;
  mIterator->ReadValue(*mKey);
  key = mKey.get();
}

void KeyValue_OnIndex_Iterator::get_ValueVariant(I_Value*& variant) {
  if (mRecID == 0) return;
  mStore->ReadValue(mRecID, *mHolder);
  variant = mHolder.get();
}

void KeyValue_OnIndex_Iterator::GetCurrentVariant(I_Value*& key, I_Value*& variant) {
  get_Key(key);
  get_ValueVariant(variant);
}

// ---- deletion by regular expression

uint64_t KeyValue_OnIndex_imp::DeleteByRegEx(String const& pattern) {
  smart_ptr<KeyValue_OnIndex_Iterator> walk(new KeyValue_OnIndex_Iterator(*this));
  std::vector<smart_ptr<I_Value>> keys;
  if (!walk->MoveFirst()) return 0;
  // A pattern the engine cannot read matches nothing. The walk runs under
  // the engine lock: no one match may hold it for long. A negative limit
  // lifts it, as 0 does.
  UserRegex regex;
  if (!regex.Compile(pattern.view(), std::max(mRegExTimeLimit, 0))) return 0;
  do {
    I_Value* key = nullptr;
    walk->get_Key(key);
    if (!key) continue;
    ERegexOutcome const outcome = regex.Find(KeyToString(key).view());
    if (outcome == kRegex_Runaway)
      throw xKeyValueError(ERR_KEYVALUE_REGEX_TIMEOUT, mName.c_str(), pattern.c_str());
    if (outcome == kRegex_Found) keys.push_back(key->Clone(true));
  } while (walk->MoveNext());
  walk = nullptr;
  for (smart_ptr<I_Value> const& key : keys) Delete(key.get());
  return keys.size();
}

}  // namespace tqr
