#include "zshared/values/variant/value_variant.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/raw/stored_form.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/variant/variant_format.h"

namespace tqr {

namespace {

using namespace variantformat;

const uint8_t* Bytes(const I_Value& v) {
  return reinterpret_cast<const uint8_t*>(v.begin());
}

int CompareRuns(const uint8_t* a, const uint8_t* b, uint32_t length) {
  if (length == 0) return 0;
  const int r = std::memcmp(a, b, length);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The payload value of a code, empty; null for a code without a value class.
smart_ptr<I_Value> MakePayload(uint32_t code, I_Database* database, bool textSingleByte) {
  switch (code) {
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeArray:
      return smart_ptr<I_Value>(internal::CreateValue(code, 0, database));
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeJSON: {
      auto* text = new Value_string(0, nullptr, NatureCompare);
      text->put_IsSingleByte(textSingleByte);
      return smart_ptr<I_Value>(text);
    }
    case kTypePicture:
      return smart_ptr<I_Value>(new Value_picture_raw());
    default: {
      int32_t zero = 0;
      return smart_ptr<I_Value>(internal::CreateValue(code, 0, &zero));
    }
  }
}

}  // namespace

Value_Variant_imp::Value_Variant_imp(const Value_Variant_imp& other)
    : UnknownJoined(other), mDatabase(other.mDatabase), mTextSingleByte(other.mTextSingleByte) {}

const INTERFACE_ITEM* Value_Variant_imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_ValueBinary, FaceOffset<I_ValueBinary>(this)},
                                          {kIID_I_ValueVariant, FaceOffset<I_ValueVariant>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Value> Value_Variant_imp::Clone(bool copyData) const {
  smart_ptr<I_Value> result(copyData ? MakeCopy() : MakeEmpty());
  result->put_IsRemote(get_IsRemote());
  return result;
}

void Value_Variant_imp::CheckSupportedTypes(uint32_t code) {
  const char* message = nullptr;
  switch (code) {
    case kTypeEnum:
    case kTypeEnum8:
    case kTypeEnum16:
      message = "Enum-type value as Variant";
      break;
    case kTypeObjectPtr:
    case kTypeObjectsPtr:
      message = "ObjectPtr-type value as Variant";
      break;
    case kTypeVariant:
      message = "Variant-type value as Variant";
      break;
    case kTypeCompound:
      message = "Compound-type value as Variant";
      break;
    case kTypeUserDefined:
      message = "UserDefined-type value as Variant";
      break;
    default:
      return;
  }
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message);
}

uint32_t Value_Variant_imp::ReadCode(uint32_t* codeBytes) const {
  const uint8_t* first = Bytes(*this);
  uint32_t code = 0;
  *codeBytes = (first[0] & 0x80) ? GetVarInt32_(first, first + get_Length(), &code) : (code = first[0], 1u);
  return code;
}

uint32_t Value_Variant_imp::get_VariantValueType() const {
  if (get_NullFlag() || get_Length() == 0) return 0;
  uint32_t codeBytes = 0;
  return ReadCode(&codeBytes);
}

smart_ptr<I_Value> Value_Variant_imp::get_VariantValue() const {
  if (get_NullFlag() || get_Length() == 0) return {};
  uint32_t codeBytes = 0;
  const uint32_t code = ReadCode(&codeBytes);
  if (code == 0) return {};
  CheckSupportedTypes(code);
  smart_ptr<I_Value> payload = MakePayload(code, mDatabase, mTextSingleByte);
  if (!payload) return {};
  payload->put_IsRemote(get_IsRemote());
  // The bytes may come from a peer: the payload must lie inside them.
  const uint8_t* data = Bytes(*this) + codeBytes;
  const uint32_t available = get_Length() - codeBytes;
  if (StoredFormLength(*payload, data, available) == 0)
    throw xValueError(ERR_VALUE_INVALID, "Variant payload runs past its bytes");
  payload->FromBinaryRepresentation(reinterpret_cast<const char*>(data));
  return payload;
}

void Value_Variant_imp::put_VariantValue(smart_ptr<const I_Value> value) {
  if (!value || value->get_IsNull()) {
    put_IsNull(true);
    return;
  }
  const uint32_t code = value->get_Type();
  CheckSupportedTypes(code);
  uint8_t head[10];
  const int codeBytes = PutVarInt64(head, code);
  uint8_t* bytes = ResetBuffer(codeBytes + value->get_BinaryRepresentationByteLength());
  put_NullFlag(false);
  std::memcpy(bytes, head, codeBytes);
  value->ToBinaryRepresentation(reinterpret_cast<char*>(bytes + codeBytes));
}

void Value_Variant_imp::put_IsNull(bool isNull) {
  smart_ptr<I_Value> payload = get_VariantValue();
  if (!payload) return;
  payload->put_IsNull(isNull);
  if (payload->get_IsNull()) {
    put_NullFlag(true);  // a payload that stays NULL leaves nothing to store
    return;
  }
  put_VariantValue(payload);
}

void Value_Variant_imp::put_Data(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size == 0) {
    ResetBuffer(0);
    put_NullFlag(true);
    return;
  }
  std::memcpy(ResetBuffer(size), bytes, size);
  put_NullFlag(false);
}

int Value_Variant_imp::Compare(const I_Value& other, COMPARE_TYPE) const {
  // A total order, which sorts and groups rely on: the bytes they share
  // first, then the shorter first. Equal means the same bytes, as before.
  return CompareBytes(Bytes(*this), get_Length(), Bytes(other), other.get_Length());
}

int Value_Variant_imp::CompareToIndexValue(const I_Value* value, const void* key, uint32_t keyLength,
                                           bool swapped) const {
  // The keys are the values' index images (their length, then their bytes),
  // compared over as many bytes as CompareIndexValues compares two keys:
  // the value's image, not its bytes, so that both order alike, and no
  // further than the key holds.
  const uint32_t length = std::min(get_Length(), keyLength);
  if (length == 0) return 0;
  std::vector<uint8_t> image(std::max(length, value->get_ByteLengthForIndex()), 0);
  value->CopyToIndex(image.data(), swapped);
  return CompareRuns(image.data(), static_cast<const uint8_t*>(key), length);
}

int Value_Variant_imp::CompareIndexValues(const void* keyA, const void* keyB, bool) const {
  return CompareRuns(static_cast<const uint8_t*>(keyA), static_cast<const uint8_t*>(keyB), get_Length());
}

int Value_Variant_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
  const bool thisNull = get_IsNull(), otherNull = other.get_IsNull();
  if (thisNull || otherNull) return thisNull == otherNull ? 0 : (thisNull ? -1 : 1);
  return Value_Variant_imp::Compare(other, type);
}

void Value_Variant_null::Assign(const I_Value& source) {
  if (source.get_IsNull()) {
    put_IsNull(true);
    return;
  }
  put_NullFlag(false);
  Value_Variant_imp::Assign(source);
}

void Value_Variant_imp::To(I_PacketSnd* packet, bool) const {
  OneParameter guard(packet);
  if (get_NullFlag() || get_Length() == 0) {
    packet->put_ByteParam(kNoPayload);
    return;
  }
  packet->put_ByteParam(kPayload);
  uint32_t codeBytes = 0;
  const uint32_t code = ReadCode(&codeBytes);
  packet->put_ULongParam(code);
  const uint8_t* data = Bytes(*this) + codeBytes;
  const uint32_t k = get_Length() - codeBytes;
  I_Converter* converter = packet->get_Converter();
  if (!get_IsRemote() && converter && converter->get_IsNotUTF16() && IsPeerText(code) &&
      k >= kTextCountBytes) {
    uint32_t count = 0;
    std::memcpy(&count, data, kTextCountBytes);
    count = std::min(count, k - kTextCountBytes);
    std::vector<char16_t> units(count / 2);
    if (!units.empty()) std::memcpy(units.data(), data + kTextCountBytes, units.size() * 2);
    const int room = static_cast<int>(units.size()) * 4;
    std::vector<char> block(kTextCountBytes + room);
    int32_t status = 0;
    int written = units.empty() ? 0
                                : converter->FromUnicode(block.data() + kTextCountBytes, room, units.data(),
                                                         static_cast<int>(units.size()), &status);
    written = std::clamp(written, 0, room);
    const auto converted = static_cast<uint32_t>(written);
    std::memcpy(block.data(), &converted, kTextCountBytes);
    packet->put_ULongParam(kTextCountBytes + converted);
    packet->put_BinaryParam(block.data(), kTextCountBytes + converted);
    return;
  }
  packet->put_ULongParam(k);
  if (k) packet->put_BinaryParam(data, k);
}

void Value_Variant_imp::From(I_PacketRcv* packet, bool) {
  ResetBuffer(0);
  if (packet->get_ByteParam() != kPayload) {
    put_NullFlag(true);
    put_IsNull(true);
    return;
  }
  put_NullFlag(false);
  const uint32_t code = packet->get_ULongParam();
  const uint32_t k = packet->get_ULongParam();
  // Lengths come from the peer: check them before allocating or reading.
  if (k > packet->get_RemainingBytes())
    throw xValueError(ERR_VALUE_INVALID, "Variant longer than its packet");
  uint8_t head[10];
  const int codeBytes = PutVarInt64(head, code);
  I_Converter* converter = packet->get_Converter();
  if (!get_IsRemote() && converter && converter->get_IsNotUTF16() && IsPeerText(code)) {
    if (k < kTextCountBytes) throw xValueError(ERR_VALUE_INVALID, "Variant text shorter than its count");
    std::vector<char> block(k);
    packet->get_BinaryParam(block.data(), k);
    const uint32_t bytes = k - kTextCountBytes;
    std::vector<char16_t> units(bytes + 1);
    int32_t status = 0;
    int count = bytes ? converter->ToUnicode(units.data(), static_cast<int>(bytes),
                                             block.data() + kTextCountBytes, static_cast<int>(bytes), &status)
                      : 0;
    count = std::clamp(count, 0, static_cast<int>(bytes));
    const uint32_t textBytes = static_cast<uint32_t>(count) * 2;
    uint8_t* out = ResetBuffer(codeBytes + kTextCountBytes + textBytes);
    std::memcpy(out, head, codeBytes);
    std::memcpy(out + codeBytes, &textBytes, kTextCountBytes);
    if (textBytes) std::memcpy(out + codeBytes + kTextCountBytes, units.data(), textBytes);
    return;
  }
  uint8_t* out = ResetBuffer(codeBytes + k);
  std::memcpy(out, head, codeBytes);
  if (k) packet->get_BinaryParam(out + codeBytes, k);
}

smart_ptr<I_Value> HeldValueOf(const I_Value& value) {
  auto const* variant = static_cast<I_ValueVariant const*>(value.QueryInterface(kIID_ValueVariant));
  smart_ptr<I_Value> held = variant && !value.get_IsNull() ? variant->get_VariantValue() : nullptr;
  return held && !held->get_IsNull() ? held : nullptr;
}

String Variant2String(const I_Value& value) {
  String text(u"");
  Value2StringAlg(kTypeVariant, &value, 1, text);
  return text;
}

I_Value* CreateValueVariant(bool nullable, void* database, void*) {
  auto* db = static_cast<I_Database*>(database);
  if (nullable) return new Value_Variant_null(db);
  return new Value_Variant(db);
}

namespace internal {
void RegisterVariantValues() {
  RegisterValue(kTypeVariant, CreateValueVariant);
}
}  // namespace internal

}  // namespace tqr
