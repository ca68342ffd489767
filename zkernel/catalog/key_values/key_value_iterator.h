// The walk of a key-value store in the order of its key index, and the
// deletion of the pairs whose key text matches a regular expression.
#pragma once

#include <cstdint>

#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"

namespace tqr {

class KeyValue_OnIndex_Iterator final : public UnknownImpl<I_KeyValueIterator> {
 public:
  // The store must outlive the iterator.
  explicit KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp& store);
  ~KeyValue_OnIndex_Iterator() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool MoveFirst() override;
  bool GetFirst(I_Value*& key, I_Value*& value) override;
  bool MoveLast() override { return false; }
  bool GetLast(I_Value*&, I_Value*&) override { return false; }
  bool MoveNext() override;
  bool GetNext(I_Value*& key, I_Value*& value) override;
  bool MovePrev() override;
  bool GetPrev(I_Value*& key, I_Value*& value) override;
  bool GetFirstVariant(I_Value*& key, I_Value*& variant) override;
  bool GetLastVariant(I_Value*&, I_Value*&) override { return false; }
  bool GetNextVariant(I_Value*& key, I_Value*& variant) override;
  bool GetPrevVariant(I_Value*& key, I_Value*& variant) override;
  void get_Key(I_Value*& key) override;
  void get_ValueVariant(I_Value*& variant) override;
  void GetCurrentVariant(I_Value*& key, I_Value*& variant) override;

  // The current record number, 0 when not positioned.
  uint32_t get_RecID() const { return mRecID; }

 private:
  bool Positioned(uint32_t recID);
  bool ReadPair(I_Value*& key, I_Value*& value, bool variant);

  KeyValue_OnIndex_imp* mStore;
  smart_ptr<I_IndexIterator> mIterator;
  smart_ptr<I_Value> mKey;
  smart_ptr<I_Value> mValue;
  smart_ptr<Value_Variant> mHolder;
  uint32_t mRecID = 0;
};

}  // namespace tqr
