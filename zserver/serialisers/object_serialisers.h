// Sets, ranges, keys, arrays, properties, results and notifications as
// packet parameters. Each writer counts as one parameter however much it
// writes. Forms, numbers big-endian (value forms: value_serialisers.h):
//
//   set / row set   bool present; when present the set's own form: u32 kind
//                   (1 bit set, 2 array set), then the set's data
//   range           bool left included, value left bound, value right bound,
//                   bool right included (an absent bound is an open side)
//   range array     u32 count n, then n ranges
//   key             u32 byte count n, then the n bytes; 0: no key
//   string array    u32 count n (0 for no array), then n Strings
//   u32 array       u32 count n, then n u32s
//   property        char string name (8-bit), u32 kind (PROPERTY_TYPE), then
//                   for kind 5 (object) a u32 identifier (0: this system's
//                   objects give none), for the other kinds the property's
//                   own form
//   dump result     bool present; when present: u16 option bits, u32 count
//                   dumped, u32 count failed, a string array of warnings when
//                   bit 0x1 is set, a string array of outputs when bit 0x4 is
//                   set
//   import result   bool present; when present: u16 option bits, u32 the
//                   result's number, the two string arrays as above
//   notification    the notification's own form; nothing for none
//
// A count larger than the bytes left is a broken packet
// (ERR_CONNECTION_BROKEN_RECEIVED_PACKET), found before anything is made.
#pragma once

#include <cstdint>

#include "zserver/serialisers/value_serialisers.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class DumpResult;
class EncryptionKey;
class I_Property;
class I_RowSet;
class I_Unknown;
class ImportResult;
class Notification;
class Range;
class String;

using RangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;
using StringArray = ArrayOfClasses<String>;
using ULongArray = ArrayOfSimples<uint32_t>;

// Writes bool present and, for an object, its own form (I_Serializable).
void PutSerializableToPacket(const I_Unknown* object, I_PacketSnd* packet);
// An absent set leaves rows as it was.
void GetRowSetFromPacket(I_PacketRcv* packet, smart_ptr<I_RowSet>& rows);

void GetRangeFromPacket(I_PacketRcv* packet, smart_ptr<Range>& range, const ValueMaker& maker = {});
// A count of 0 leaves ranges as it was.
void GetRangeArrayFromPacket(I_PacketRcv* packet, smart_ptr<RangeArray>& ranges,
                             const ValueMaker& maker = {});

// A count of 0 clears key.
void GetEncryptionKeyFromPacket(I_PacketRcv* packet, smart_ptr<EncryptionKey>& key);

void PutStringArrayToPacket(const StringArray* strings, I_PacketSnd* packet);
// Always a new array, empty for a count of 0.
void GetStringArrayFromPacket(I_PacketRcv* packet, smart_ptr<StringArray>& strings);
// A count of 0 leaves numbers as it was.
void GetULongArrayFromPacket(I_PacketRcv* packet, smart_ptr<ULongArray>& numbers);

void PutPropertyToPacket(const I_Property* property, I_PacketSnd* packet);
void PutDumpResultToPacket(const DumpResult* result, I_PacketSnd* packet);
void PutImportResultToPacket(const ImportResult* result, I_PacketSnd* packet);
void PutNotificationToPacket(const Notification* notification, I_PacketSnd* packet);

}  // namespace tqr
