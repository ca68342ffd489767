#include "zkernel/storage/cache/predicate_field.h"

namespace tqr {

void Predicate_Field::EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize,
                                    ID_TYPE firstRecord, I_Set const* candidates,
                                    std::vector<ID_TYPE>& matches) const {
  ID_TYPE record = firstRecord;
  for (uint8_t const* item = begin; itemSize != 0 && end - item >= itemSize; item += itemSize, ++record)
    if ((!candidates || candidates->Include(record)) && Evaluate(item)) matches.push_back(record);
}

}  // namespace tqr
