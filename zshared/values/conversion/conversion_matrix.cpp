// The conversion matrix: one constant row of converters per group of source
// codes that convert alike, indexed by target code, and beside it the cells
// that value families register for pairs the built-in rows leave empty.
#include <array>
#include <atomic>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/conversion/number_converters.h"
#include "zshared/values/conversion/text_converters.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/datetime/datetime_text.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

namespace {

using namespace conversion;

constexpr uint32_t kSourceCodes = 43;
constexpr uint32_t kTargetCodes = 42;

using Row = std::array<ValueConverter, kTargetCodes>;

constexpr void Fill(Row& row, std::initializer_list<uint32_t> targets, ValueConverter converter) {
  for (uint32_t target : targets) row[target] = converter;
}

constexpr std::initializer_list<uint32_t> kEnumTargets = {1, 33, 34};
constexpr std::initializer_list<uint32_t> kTextTargets = {19, 20, 24};
constexpr std::initializer_list<uint32_t> kUnsigned32Targets = {7, 9, 28, 30};
constexpr std::initializer_list<uint32_t> kUnsigned64Targets = {11, 29, 31, 32};

// Numbers, dates, times and date-times: every numeric target converts raw
// (dates, times and date-times as their encoded integers).
template <class S>
constexpr Row NumberRow(ValueConverter toBoolean, ValueConverter toText, ValueConverter toMoney) {
  Row row{};
  Fill(row, kEnumTargets, &ConvertThroughLong);
  row[2] = toBoolean;
  row[3] = &ConvertRaw<S, uint8_t>;
  row[4] = &ConvertRaw<S, int16_t>;
  row[5] = &ConvertRaw<S, uint16_t>;
  Fill(row, {6, 8, 16}, &ConvertRaw<S, int32_t>);
  Fill(row, kUnsigned32Targets, &ConvertRaw<S, uint32_t>);
  row[17] = &ConvertRaw<S, uint32_t>;
  Fill(row, {10, 18}, &ConvertRaw<S, int64_t>);
  Fill(row, kUnsigned64Targets, &ConvertRaw<S, uint64_t>);
  row[12] = &ConvertRaw<S, float>;
  Fill(row, {13, 15}, &ConvertRaw<S, double>);
  Fill(row, kTextTargets, toText);
  row[37] = toMoney;
  return row;
}

template <class S>
constexpr Row IntegerRow() {
  return NumberRow<S>(&ConvertNonZero<S>, &ConvertNumberToText<S>, &ConvertThroughLLong);
}

template <class S>
constexpr Row RealRow() {
  return NumberRow<S>(&ConvertNonZero<S>, &ConvertNumberToText<S>, &ConvertThroughDouble);
}

constexpr Row BooleanRow() {
  return NumberRow<uint8_t>(&ConvertRaw<uint8_t, uint8_t>, &ConvertBooleanToText, &ConvertThroughLLong);
}

constexpr Row DateRow() {
  Row row = NumberRow<int32_t>(&ConvertNonZero<int32_t>, &Convert_date_str, nullptr);
  row[17] = &ConvertZero<uint32_t>;
  row[18] = &Convert_date_datetime;
  return row;
}

constexpr Row TimeRow() {
  Row row = NumberRow<uint32_t>(&ConvertNonZero<uint32_t>, &Convert_time_str, nullptr);
  row[16] = &ConvertZero<int32_t>;
  row[18] = &Convert_time_datetime;
  return row;
}

constexpr Row DateTimeRow() {
  Row row = NumberRow<int64_t>(&ConvertNonZero<int64_t>, &Convert_datetime_str, nullptr);
  row[16] = &Convert_datetime_date;
  row[17] = &Convert_datetime_time;
  return row;
}

// Text: numbers parsed from UTF-16; the text-to-JSON cell is the JSON
// family's own.
constexpr Row TextRow() {
  Row row{};
  Fill(row, kEnumTargets, &ConvertThroughText);
  row[2] = &ConvertTextToBoolean;
  row[3] = &ConvertTextToByte;
  row[4] = &ConvertTextToNumber<int16_t>;
  row[5] = &ConvertTextToNumber<uint16_t>;
  Fill(row, {6, 8}, &ConvertTextToNumber<int32_t>);
  Fill(row, kUnsigned32Targets, &ConvertTextToNumber<uint32_t>);
  row[10] = &ConvertTextToNumber<int64_t>;
  Fill(row, kUnsigned64Targets, &ConvertTextToNumber<uint64_t>);
  row[12] = &ConvertTextToNumber<float>;
  Fill(row, {13, 15}, &ConvertTextToNumber<double>);
  row[16] = &Convert_str_date;
  row[17] = &Convert_str_time;
  row[18] = &Convert_str_datetime;
  Fill(row, kTextTargets, &Convert_str_str);
  row[37] = &ConvertThroughText;
  return row;
}

// Bytes (and a variant's stored bytes): numbers parsed from 8-bit text.
constexpr Row VariantRow() {
  Row row{};
  Fill(row, kEnumTargets, &ConvertThroughText);
  row[2] = &ConvertBytesToBoolean;
  row[3] = &ConvertBytesToByte;
  row[4] = &ConvertBytesToNumber<int16_t>;
  row[5] = &ConvertBytesToNumber<uint16_t>;
  Fill(row, {6, 8}, &ConvertBytesToNumber<int32_t>);
  Fill(row, kUnsigned32Targets, &ConvertBytesToNumber<uint32_t>);
  row[10] = &ConvertBytesToNumber<int64_t>;
  Fill(row, kUnsigned64Targets, &ConvertBytesToNumber<uint64_t>);
  row[12] = &ConvertBytesToNumber<float>;
  Fill(row, {13, 15}, &ConvertBytesToNumber<double>);
  row[16] = &Convert_bin_date;
  row[17] = &Convert_bin_time;
  row[18] = &Convert_bin_datetime;
  Fill(row, kTextTargets, &ConvertBytesToText);
  return row;
}

constexpr Row BinaryRow() {
  Row row = VariantRow();
  Fill(row, {21, 22}, &ConvertBytesToBytes);
  return row;
}

// Money converts through its scaled accessors.
constexpr Row MoneyRow() {
  Row row{};
  Fill(row, kEnumTargets, &ConvertThroughLLong);
  Fill(row, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28, 29, 30, 31, 32}, &ConvertThroughLLong);
  Fill(row, {12, 13, 14, 15}, &ConvertThroughDouble);
  Fill(row, kTextTargets, &ConvertThroughText);
  row[37] = &ConvertRaw<int64_t, int64_t>;
  return row;
}

// Arrays convert item by item through the array family's own cell.
constexpr Row kNoCells{};

constexpr Row kUnsigned32 = IntegerRow<uint32_t>();
constexpr Row kSigned32 = IntegerRow<int32_t>();
constexpr Row kBoolean = BooleanRow();
constexpr Row kUnsigned8 = IntegerRow<uint8_t>();
constexpr Row kSigned16 = IntegerRow<int16_t>();
constexpr Row kUnsigned16 = IntegerRow<uint16_t>();
constexpr Row kSigned64 = IntegerRow<int64_t>();
constexpr Row kUnsigned64 = IntegerRow<uint64_t>();
constexpr Row kFloat = RealRow<float>();
constexpr Row kDouble = RealRow<double>();
constexpr Row kDate = DateRow();
constexpr Row kTime = TimeRow();
constexpr Row kDateTime = DateTimeRow();
constexpr Row kText = TextRow();
constexpr Row kBinary = BinaryRow();
constexpr Row kVariant = VariantRow();
constexpr Row kMoney = MoneyRow();

constexpr std::array<const Row*, kSourceCodes> kMatrix = {
    nullptr,      &kUnsigned32, &kBoolean,    &kUnsigned8,  &kSigned16,   &kUnsigned16, &kSigned32,
    &kUnsigned32, &kSigned32,   &kUnsigned32, &kSigned64,   &kUnsigned64, &kFloat,      &kDouble,
    nullptr,      &kDouble,     &kDate,       &kTime,       &kDateTime,   &kText,       &kText,
    &kBinary,     &kBinary,     nullptr,      &kText,       nullptr,      nullptr,      nullptr,
    &kUnsigned32, &kUnsigned64, &kUnsigned32, &kUnsigned64, &kUnsigned64, &kUnsigned8,  &kUnsigned16,
    nullptr,      nullptr,      &kMoney,      &kVariant,    &kNoCells,    &kText,       nullptr,
    nullptr};

// Written only at start-up; read without a lock afterwards.
std::atomic<ValueConverter> gRegistered[kSourceCodes][kTargetCodes];

ValueConverter BuiltIn(uint32_t sourceType, uint32_t targetType) {
  const Row* row = kMatrix[sourceType];
  return row ? (*row)[targetType] : nullptr;
}

// When the cell is the numeric cast from a payload of S into one of T, what
// it would store.
template <class S, class T>
bool ReadThroughCell(ValueConverter cell, const I_Value& source, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (cell != &ConvertNonZero<S>) return false;
    out = ReadPayload<S>(source) != S{};
  } else {
    if (cell != &ConvertRaw<S, T>) return false;
    out = NumberCast<S, T>(ReadPayload<S>(source));
  }
  return true;
}

}  // namespace

template <class T>
std::optional<T> ConvertNumberPayload(const I_Value& source, uint32_t targetType) {
  const uint32_t sourceType = source.get_Type();
  // ConvertValue takes a Variant's content, or a value as a Variant's, outside the matrix.
  if (sourceType == kTypeVariant || targetType == kTypeVariant) return std::nullopt;
  const ValueConverter cell = get_Convertor(sourceType, targetType);
  if (!cell) return std::nullopt;
  // A Boolean into a Boolean copies its byte.
  if constexpr (std::is_same_v<T, bool>) {
    if (cell == &ConvertRaw<uint8_t, uint8_t>) return ReadPayload<uint8_t>(source) != 0;
  }
  T out{};
  const bool cast =
      ReadThroughCell<uint8_t>(cell, source, out) || ReadThroughCell<int16_t>(cell, source, out) ||
      ReadThroughCell<uint16_t>(cell, source, out) || ReadThroughCell<int32_t>(cell, source, out) ||
      ReadThroughCell<uint32_t>(cell, source, out) || ReadThroughCell<int64_t>(cell, source, out) ||
      ReadThroughCell<uint64_t>(cell, source, out) || ReadThroughCell<float>(cell, source, out) ||
      ReadThroughCell<double>(cell, source, out);
  if (!cast) return std::nullopt;
  return out;
}

template std::optional<bool> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<uint8_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<int16_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<uint16_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<int32_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<uint32_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<int64_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<uint64_t> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<float> ConvertNumberPayload(const I_Value&, uint32_t);
template std::optional<double> ConvertNumberPayload(const I_Value&, uint32_t);

ValueConverter get_Convertor(uint32_t sourceType, uint32_t targetType) {
  if (sourceType >= kSourceCodes || targetType >= kTargetCodes) return nullptr;
  if (ValueConverter converter = BuiltIn(sourceType, targetType)) return converter;
  return gRegistered[sourceType][targetType].load(std::memory_order_acquire);
}

bool RegisterConverter(uint32_t sourceType, uint32_t targetType, ValueConverter converter) {
  if (!converter || sourceType >= kSourceCodes || targetType >= kTargetCodes) return false;
  if (BuiltIn(sourceType, targetType)) return false;
  ValueConverter expected = nullptr;
  return gRegistered[sourceType][targetType].compare_exchange_strong(expected, converter,
                                                                     std::memory_order_acq_rel);
}

}  // namespace tqr
