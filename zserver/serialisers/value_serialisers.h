// Typed values as packet parameters. Each writer counts as one parameter
// however much it writes (OneParameter). Forms, numbers big-endian:
//
//   value        bool present; when present:
//                  u32 type code, u32 length, u8 nullable flag,
//                  u16 compare type (packets of version 0x369 and later only),
//                  for type code 99 (Compound) a value array of its sub-values,
//                  u8 null flag, and when not null the value's own data
//   value data   bool present; when present: u8 null flag, and when not null
//                the value's own data (both sides know the type)
//   value array  u32 count n (0 for no array), then n values
//   value rows   u32 count n (0 for no list), then n value arrays
//
// The readers refuse (ERR_CONNECTION_BROKEN_RECEIVED_PACKET) a count larger
// than the bytes left, a type code no factory makes, a header length that
// would have a value reserve more than the packet could fill, and Compound
// values nested deeper than kMaxCompoundDepth.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_Database;
class I_Field;
class I_Localizable;
class I_PacketRcv;
class I_PacketSnd;
class I_Serializable;

using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using ValueRows = ArrayOfSmartPtrs<smart_ptr<ValueArray>>;

// What a value made from a header is bound to: calendar values and the
// values of a Variant or an Array take the database (its date format), the
// texts take the locale. Either may be null.
struct ValueMaker {
  I_Database* database = nullptr;
  I_Localizable* locale = nullptr;
};

inline constexpr int kMaxCompoundDepth = 16;
// A header length up to this many units is honoured whatever the packet
// holds (the longest declared String, VarChar or fixed binary); beyond it the
// length must be covered by bytes of the packet.
inline constexpr uint32_t kFreeValueLength = 65535;

void PutValueToPacket(const I_Value* value, I_PacketSnd* packet);
// Fills value: a value it already holds is used as it is; otherwise one is
// made from the prototype field's value, when given, or from the header.
// An absent value leaves value as it was.
void GetValueFromPacket(I_PacketRcv* packet, smart_ptr<I_Value>& value, const I_Field* prototype = nullptr,
                        const ValueMaker& maker = {});

// serializable: the value's data writer; null takes the value's own.
void PutValueDataToPacket(const I_Value* value, const I_Serializable* serializable, I_PacketSnd* packet);
void GetValueDataFromPacket(I_PacketRcv* packet, I_Value* value);

void PutValueArrayToPacket(const ValueArray* values, I_PacketSnd* packet);
// A count of 0 leaves values as it was; otherwise a new array replaces it,
// values read as absent standing in it as null.
void GetValueArrayFromPacket(I_PacketRcv* packet, smart_ptr<ValueArray>& values,
                             const ValueMaker& maker = {});

void PutValueRowsToPacket(const ValueRows* rows, I_PacketSnd* packet);
void GetValueRowsFromPacket(I_PacketRcv* packet, smart_ptr<ValueRows>& rows, const ValueMaker& maker = {});

}  // namespace tqr
