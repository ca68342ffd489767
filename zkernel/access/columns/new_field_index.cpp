#include "zkernel/access/columns/new_field_index.h"

#include <utility>

#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

void FillNewFieldIndex(I_FldStorageOwner* field, smart_ptr<I_Index> index) {
  if (!field || !index || field->get_TableRecordCount() == 0) return;
  smart_ptr<BitSet> records = field->SelectAllTableRecords();
  smart_ptr<I_Value> model = field->get_Value();
  if (!records || !model) return;
  smart_ptr<I_SetIterator> walk = records->MakeNewIterator();
  if (!walk->First()) return;
  smart_ptr<I_Value> value = model->Clone(false);
  field->ReadValueInto(**walk, *value);
  do {
    index->InsertKey(*value, **walk);
  } while (walk->Next());
}

}  // namespace tqr
