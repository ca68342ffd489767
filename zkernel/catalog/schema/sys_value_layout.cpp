#include "zkernel/catalog/schema/sys_value_layout.h"

#include <limits>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

void PutNumber(std::vector<uint8_t>& out, uint64_t value, size_t size, bool bigEndian) {
  for (size_t i = 0; i < size; ++i) {
    size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

uint64_t GetNumber(std::span<uint8_t const> bytes, bool bigEndian) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    size_t shift = 8 * (bigEndian ? bytes.size() - 1 - i : i);
    value |= uint64_t{bytes[i]} << shift;
  }
  return value;
}

[[noreturn]] void Invalid(char const* what) {
  TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, what);
}
[[noreturn]] void Damaged(char const* what) {
  TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, what);
}

int64_t IntegerOf(SysValue const& value) {
  if (auto const* number = std::get_if<int64_t>(&value)) return *number;
  Invalid("system column value is not a number");
}

size_t NumberSize(ESysColumnKind kind) {
  return kind == ESysColumnKind::kByte ? 1 : 4;
}

}  // namespace

char16_t const* SystemTableEncoding(bool needSwap) {
  return needSwap ? u"UTF-16BE" : u"UTF-16";
}

SysByteOrder SysByteOrderFor(bool needSwap, bool machineBigEndian) {
  return {machineBigEndian != needSwap, needSwap || machineBigEndian};
}

std::optional<std::vector<uint8_t>> EncodeSysValue(SysColumn const& column, SysValue const& value,
                                                   SysByteOrder order) {
  std::vector<uint8_t> out;
  switch (column.kind) {
    case ESysColumnKind::kLong: {
      int64_t number = IntegerOf(value);
      if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        Invalid("Long value out of range");
      PutNumber(out, static_cast<uint32_t>(static_cast<int32_t>(number)), 4, order.numbersBigEndian);
      return out;
    }
    case ESysColumnKind::kByte:
    case ESysColumnKind::kObjectPtr: {
      int64_t number = IntegerOf(value);
      uint64_t limit = column.kind == ESysColumnKind::kByte ? 0xFF : 0xFFFFFFFF;
      if (number < 0 || static_cast<uint64_t>(number) > limit) Invalid("unsigned value out of range");
      PutNumber(out, static_cast<uint64_t>(number), NumberSize(column.kind), order.numbersBigEndian);
      return out;
    }
    case ESysColumnKind::kVarChar:
    case ESysColumnKind::kText: {
      if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
      auto const* text = std::get_if<std::u16string>(&value);
      if (!text) Invalid("system column value is not a text");
      if (column.kind == ESysColumnKind::kVarChar && text->size() > column.size) Invalid("text too long");
      out.reserve(text->size() * 2);
      for (char16_t unit : *text) PutNumber(out, unit, 2, order.textBigEndian);
      return out;
    }
  }
  Invalid("unknown system column kind");
}

SysValue DecodeSysValue(SysColumn const& column, std::optional<std::span<uint8_t const>> bytes,
                        SysByteOrder order) {
  switch (column.kind) {
    case ESysColumnKind::kLong:
    case ESysColumnKind::kByte:
    case ESysColumnKind::kObjectPtr: {
      if (!bytes || bytes->size() != NumberSize(column.kind)) Damaged("system column number of wrong size");
      uint64_t raw = GetNumber(*bytes, order.numbersBigEndian);
      if (column.kind == ESysColumnKind::kLong)
        return int64_t{static_cast<int32_t>(static_cast<uint32_t>(raw))};
      return static_cast<int64_t>(raw);
    }
    case ESysColumnKind::kVarChar:
    case ESysColumnKind::kText: {
      if (!bytes) return std::monostate{};
      if (bytes->size() % 2 != 0) Damaged("system column text of odd size");
      size_t units = bytes->size() / 2;
      if (column.kind == ESysColumnKind::kVarChar && units > column.size)
        Damaged("system column text too long");
      std::u16string text(units, u'\0');
      for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(GetNumber(bytes->subspan(2 * i, 2), order.textBigEndian));
      return text;
    }
  }
  Damaged("unknown system column kind");
}

}  // namespace tqr
