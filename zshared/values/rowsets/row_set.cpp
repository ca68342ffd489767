#include "zshared/values/rowsets/row_set.h"

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/sets/bit_set_01.h"
#include "zshared/values/sets/set_algebra.h"
#include "zshared/values/sets/set_wire_form.h"

namespace tqr {

namespace {

smart_ptr<const I_Set> HeldBy(const smart_ptr<const I_RowSet>& rows) {
  return rows ? rows->get_Set() : nullptr;
}

}  // namespace

const INTERFACE_ITEM* RowSet::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_RowSet, FaceOffset<I_RowSet>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {kIID_Serializable, FaceOffset<I_Serializable>(this)},
                                         {0, 0}};
  return table;
}

smart_ptr<I_RowSet> RowSet::Clone(bool copyItems) const {
  return new RowSet(mSet ? mSet->Clone(copyItems) : nullptr);
}

ID_TYPE& RowSet::operator()(uint32_t index) {
  static thread_local ID_TYPE none;
  if (mSet) return (*mSet)(index);
  return none = 0;
}

void RowSet::EnsureSortedSetForRead() {
  if (mSet && mSet->get_Kind() == kArraySetKind && !mSet->get_IsSorted()) mSet->Sort();
}

#define TQR_ROWSET_OP(Name)                                                 \
  smart_ptr<I_RowSet> RowSet::Name(smart_ptr<const I_RowSet> other) const { \
    return mSet ? MakeNewRowSet(mSet->Name(HeldBy(other))) : nullptr;       \
  }                                                                         \
  void RowSet::Name##InPlace(smart_ptr<const I_RowSet> other) {             \
    if (mSet) mSet->Name##InPlace(HeldBy(other));                           \
  }
TQR_ROWSET_OP(Union)
TQR_ROWSET_OP(Intersection)
TQR_ROWSET_OP(Difference)
TQR_ROWSET_OP(SymmetricDifference)
#undef TQR_ROWSET_OP

void RowSet::To(I_PacketSnd* packet, bool flag) const {
  OneParameter guard(packet);
  smart_ptr<const I_Set> held = internal::AsBitSetWhenRange(mSet);
  auto* serializable = held ? static_cast<I_Serializable*>(held->QueryInterface(kIID_Serializable)) : nullptr;
  if (serializable != nullptr)
    serializable->To(packet, flag);
  else
    packet->put_ULongParam(0);
}

void RowSet::From(I_PacketRcv* packet, bool flag) {
  uint32_t kind = packet->get_ULongParam();
  smart_ptr<I_Set> incoming;
  if (kind == kArraySetKind) incoming = new ArraySet(0);
  if (kind == kBitSetKind) incoming = new BitSet(0);
  if (incoming) static_cast<I_Serializable*>(incoming->QueryInterface(kIID_Serializable))->From(packet, flag);
  mSet = incoming;
}

smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set) {
  if (!set) return nullptr;
  return new RowSet(std::move(set));
}

smart_ptr<ArraySet> toArraySet(smart_ptr<I_RowSet> rows) {
  smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
  return set && set->get_Kind() == kArraySetKind ? static_cast<ArraySet*>(set.get()) : nullptr;
}

smart_ptr<const ArraySet> toArraySet(smart_ptr<const I_RowSet> rows) {
  return toArraySet(smart_ptr<I_RowSet>(const_cast<I_RowSet*>(rows.get())));
}

smart_ptr<BitSet> toBitSet(smart_ptr<I_RowSet> rows) {
  smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
  return set && set->get_Kind() == kBitSetKind ? static_cast<BitSet*>(set.get()) : nullptr;
}

smart_ptr<const BitSet> toBitSet(smart_ptr<const I_RowSet> rows) {
  return toBitSet(smart_ptr<I_RowSet>(const_cast<I_RowSet*>(rows.get())));
}

void Append(smart_ptr<I_RowSet> dst, smart_ptr<I_RowSet> src) {
  Append(toArraySet(dst), toArraySet(src));
}

void AppendItems(smart_ptr<I_Set> set, const ID_TYPE* ids, uint32_t n, bool forward) {
  if (!set) return;
  for (uint32_t i = 0; i < n; ++i) set->Append(forward ? ids[i] : *(ids - i));
}

}  // namespace tqr
