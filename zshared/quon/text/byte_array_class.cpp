// The script class "ByteArray": the built-in class takes its members on first
// use. A member that takes "a byte or a byte array" reads an integer 0 .. 255
// as one byte and anything else as a byte array; calling the class converts
// its argument (nothing, a byte, a string's UTF-8 bytes, a byte array).
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/definitions/enum_builder.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/text/join_parts.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {
Class_Generic const& base64_options();
}  // namespace

// A parameter that takes one byte (a UInt8) or a byte array; `bytes_first`
// names the union with the byte array first, as some members declare it.
template <bool bytes_first>
struct byte_or_bytes {
  bool is_byte = false;
  unsigned char byte = 0;
  ByteArray bytes;
};

namespace internal {

template <bool bytes_first>
struct argument_conversion<byte_or_bytes<bytes_first>> {
  static Type const& type() {
    static Type const both = [] {
      Type made = bytes_first ? type_union_of_unsafe({ByteArray::getType(), UInt8::getType()})
                              : type_union_of_unsafe({UInt8::getType(), ByteArray::getType()});
      made.rename(String(bytes_first ? "ByteArray | UInt8" : "UInt8 | ByteArray"));
      return made;
    }();
    return both;
  }
  static byte_or_bytes<bytes_first> convert(Any const& value) {
    for (Any candidate : {value, value.empty() ? Any() : value.get()->prototype()}) {
      if (candidate.empty()) continue;
      if (Union<UInt8, None> b = UInt8::cast(candidate); !b.empty())
        return {true, UInt8(static_cast<Any const&>(b)).native(), ByteArray()};
      if (Union<ByteArray, None> bytes = ByteArray::cast(candidate); !bytes.empty())
        return {false, 0, ByteArray(static_cast<Any const&>(bytes))};
    }
    if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
    throw_bad_argument(type(), value);
  }
};

// The options of toBase64: a constant of Base64Options, a combination of
// them, an integer or a constant's name.
struct base64_options_arg {
  uint32_t bits = 0;
};

// The parts of join: an iterable of bytes and byte arrays.
struct byte_join;
using byte_join_parts = join_parts<byte_join>;

template <>
struct argument_conversion<base64_options_arg> {
  static Type const& type() {
    static Type const options = enum_type(base64_options());
    return options;
  }
  static base64_options_arg convert(Any const& value) {
    for (Any candidate : {value, value.empty() ? Any() : value.get()->prototype()}) {
      if (candidate.empty()) continue;
      Any found = unwrap(flags_cast(candidate, base64_options()));
      if (found.is_kind(ObjectType::INTEGER)) return {static_cast<uint32_t>(Integer(found).value())};
    }
    if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
    throw_bad_argument(type(), value);
  }
};

// The items conform to the union of UInt8 and ByteArray.
template <>
struct argument_conversion<byte_join_parts>
    : join_parts_conversion<byte_join_parts, argument_conversion<byte_join_parts>> {
  static Type const& item_type() { return argument_conversion<byte_or_bytes<false>>::type(); }
};

}  // namespace internal

namespace {

using byte_first = byte_or_bytes<false>;
using bytes_first = byte_or_bytes<true>;

ByteArray ba_self(ByteArray self) {
  return self;
}
void ba_init(Any) {}
uint8_t ba_at(ByteArray self, int index) {
  return self.at(index);
}
uint8_t ba_at_or(ByteArray self, int index, uint8_t fallback) {
  return self.atOr(index, fallback);
}
bool ba_contains_bytes(ByteArray self, ByteArray sub) {
  return self.contains(sub);
}
bool ba_contains_byte(ByteArray self, uint8_t b) {
  return self.contains(b);
}
int ba_count(ByteArray self, byte_first x) {
  return x.is_byte ? self.count(x.byte) : self.count(x.bytes);
}
int ba_index_of(ByteArray self, bytes_first x, int from) {
  return x.is_byte ? self.indexOf(x.byte, from) : self.indexOf(x.bytes, from);
}
int ba_last_index_of(ByteArray self, byte_first x, int from) {
  return x.is_byte ? self.lastIndexOf(x.byte, from) : self.lastIndexOf(x.bytes, from);
}
bool ba_starts_with(ByteArray self, bytes_first x) {
  return x.is_byte ? self.startsWith(x.byte) : self.startsWith(x.bytes);
}
bool ba_ends_with(ByteArray self, bytes_first x) {
  return x.is_byte ? self.endsWith(x.byte) : self.endsWith(x.bytes);
}
ByteArray ba_sliced(ByteArray self, int from, Any to) {
  Any end = unwrap(to);
  if (end.empty() || end.is_kind(ObjectType::NONE)) return self.sliced(from);
  if (Integer::cast(end).empty()) {
    if (Error error = Error::cast(end); error.hasError()) throw closure_stop{error};
    throw_bad_argument(Integer::getType(), end);
  }
  // The stop's low 32 bits, as the two-bound slice takes it.
  return self.sliced(from, static_cast<int>(static_cast<uint32_t>(Integer(end).value())));
}
ByteArray ba_padded_left(ByteArray self, int width, uint8_t fill) {
  return self.paddedLeft(width, fill);
}
ByteArray ba_padded_right(ByteArray self, int width, uint8_t fill) {
  return self.paddedRight(width, fill);
}
ByteArray ba_repeated(ByteArray self, int times) {
  return self.repeated(times);
}
ByteArray ba_reversed(ByteArray self) {
  return self.reversed();
}
ByteArray ba_replaced(ByteArray self, byte_first before, byte_first after) {
  if (before.is_byte && after.is_byte) return self.replaced(before.byte, after.byte);
  if (before.is_byte) return self.replaced(before.byte, after.bytes);
  if (after.is_byte) return self.replaced(before.bytes, after.byte);
  return self.replaced(before.bytes, after.bytes);
}
List_Generic ba_split(ByteArray self, byte_first x) {
  return x.is_byte ? self.split(x.byte) : self.split(x.bytes);
}
List_Generic ba_split_skip_empty(ByteArray self, byte_first x) {
  return x.is_byte ? self.splitSkipEmpty(x.byte) : self.splitSkipEmpty(x.bytes);
}
ByteArray ba_add(ByteArray self, byte_first other) {
  return ByteArray().join(
      List_Generic::create({self, other.is_byte ? Any(int(other.byte)) : Any(other.bytes)}));
}
ByteArray ba_mul(ByteArray self, int times) {
  return self.repeated(times);
}
Any ba_convert(ByteArray self, Class_Generic cls) {
  if (cls.object() == String::getClass().object()) return String::tryFromUtf8(self);
  return unsupported_conversion();
}
ByteArray ba_join(ByteArray self, byte_join_parts parts) {
  return self.join(parts.items);
}
String ba_to_base64(ByteArray self, base64_options_arg options) {
  return self.toBase64(options.bits);
}
Any ba_from_base64(ByteArray text) {
  return ByteArray::fromBase64(text);
}
String ba_to_hex(ByteArray self) {
  return self.toHex();
}
Any ba_from_hex(ByteArray text) {
  return ByteArray::fromHex(text);
}
bool ba_is_null_terminated(ByteArray self) {
  return self.isNullTerminated();
}
bool ba_is_printable_ascii(ByteArray self) {
  return self.isPrintableAscii();
}
bool ba_is_valid_utf8(ByteArray self) {
  return self.isValidUtf8();
}
bool ba_is_valid_utf16(ByteArray self) {
  return self.isValidUtf16();
}
bool ba_is_view(ByteArray self) {
  return self.isView();
}
ByteArray ba_as_null_terminated(ByteArray self) {
  return self.asNullTerminated();
}
ByteArray ba_deep_clone(ByteArray self) {
  return self.deepClone();
}
int ba_length(ByteArray self) {
  return static_cast<int>(self.length());
}
bool ba_is_same(ByteArray self, Any other) {
  Union<ByteArray, None> found = ByteArray::cast(other);
  return !found.empty() && ByteArray(static_cast<Any const&>(found)).bytes() == self.bytes();
}
Any ba_from(Any value) {
  return byte_array_from_value(value);
}

Class_Generic const& base64_options() {
  static Class_Generic const cls = [] {
    flags_builder builder(String("Base64Options"), "STANDARD = 0, URL_SAFE = 1, OMIT_PADDING = 2");
    builder.doc("Options for base64 encoding.");
    return Class_Generic(builder.unwrap());
  }();
  return cls;
}

void bind_byte_array_members() {
  Class_Generic cls = builtin_class_handle(builtin::BYTE_ARRAY);
  // A byte array is the sequence of its bytes.
  Class_Generic bytes = instantiate_interface(I_Sequence_Generic::getClass(), {UInt8::getType()});
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass(), bytes}),
      class_entry(DefClassEntries::enums, {base64_options()}),
      class_entry(
          DefClassEntries::methods_override,
          {I_Cloneable::getClass(), script_method("clone", &ba_self, nullptr, "Returns self (immutable)."),
           script_method("deepClone", &ba_deep_clone, nullptr, "Returns a byte array owning its bytes.")}),
      class_entry(
          DefClassEntries::methods_override,
          {bytes,
           script_method("at", &ba_at, "self, index", "Returns the byte at the index (0 outside the array)."),
           script_method("atOr", &ba_at_or, "self, index, fallback",
                         "Returns the byte at the index, or the fallback."),
           script_method("contains", &ba_contains_bytes, "self, sub", "TRUE if the bytes occur."),
           script_method("contains", &ba_contains_byte, "self, byte", "TRUE if the byte occurs."),
           script_method("count", &ba_count, "self, value", "Counts the byte or the non-overlapping runs."),
           script_method("indexOf", &ba_index_of, "self, value, from",
                         "Position of the first occurrence, or -1.", {}, false, {Any(0)}),
           script_method("lastIndexOf", &ba_last_index_of, "self, other, from",
                         "Position of the last occurrence, or -1.", {}, false, {Any(-1)}),
           script_method("sliced", &ba_sliced, "self, start, stop", "The bytes from start up to stop.", {},
                         false, {Any(0), None::value()})}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__add__", &ba_add),
           script_method("__init__", &ba_init, "source", nullptr, {}, true, {None::value()}),
           script_method("__isSame__", &ba_is_same),
           script_method("__mul__", &ba_mul),
           script_method("__tryConvertTo__", &ba_convert, nullptr, "Converts to String."),
           script_method("asNullTerminated", &ba_as_null_terminated, nullptr,
                         "The bytes followed by a zero byte."),
           script_method("endsWith", &ba_ends_with, "self, other",
                         "TRUE if the bytes end with the byte or bytes."),
           script_method("fromBase64", &ba_from_base64, "str", "Decodes Base64 text.", {}, true),
           script_method("fromHex", &ba_from_hex, "str", "Decodes hexadecimal text.", {}, true),
           script_method("join", &ba_join, "self, parts", "The items joined with these bytes between them."),
           script_method("paddedLeft", &ba_padded_left, "self, width, fill", "Widened to width on the left.",
                         {}, false, {Any(32)}),
           script_method("paddedRight", &ba_padded_right, "self, width, fill",
                         "Widened to width on the right.", {}, false, {Any(32)}),
           script_method("repeated", &ba_repeated, "self, count", "The bytes repeated."),
           script_method("replaced", &ba_replaced, "self, from, to", "Every occurrence replaced."),
           script_method("reversed", &ba_reversed, nullptr, "The bytes in reverse order."),
           script_method("split", &ba_split, "self, separator", "The pieces between separators.", {}, false,
                         {ByteArray(",", 1)}),
           script_method("splitSkipEmpty", &ba_split_skip_empty, "self, separator", "The non-empty pieces.",
                         {}, false, {ByteArray(",", 1)}),
           script_method("startsWith", &ba_starts_with, "self, other",
                         "TRUE if the bytes start with the byte or bytes."),
           script_method("toBase64", &ba_to_base64, "self, options", "Base64 text of the bytes.", {}, false,
                         {Any(0)}),
           script_method("toHex", &ba_to_hex, nullptr, "Hexadecimal text of the bytes.")}),
      class_entry(DefClassEntries::properties_override,
                  {bytes, script_property<Int32>("__len__", &ba_length, "Number of bytes.")}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Boolean>("isNullTerminated", &ba_is_null_terminated,
                                    "TRUE if a zero byte follows or ends the bytes."),
           script_property<Boolean>("isPrintableAscii", &ba_is_printable_ascii,
                                    "TRUE if every byte is printable ASCII."),
           script_property<Boolean>("isValidUtf8", &ba_is_valid_utf8, "TRUE if the bytes are UTF-8."),
           script_property<Boolean>("isValidUtf16", &ba_is_valid_utf16,
                                    "TRUE if the bytes are little-endian UTF-16."),
           script_property<Boolean>("isView", &ba_is_view, "TRUE if the bytes belong to another object.")}),
  });
  cls.object()->set_initial_value_for_fields(I_Immutable(Any(ByteArray())));
  cls.object()->set_factory_unsafe(scalar_factory(ByteArray(), make_closure(&ba_from, String())));
}

member_binding g_byte_array_members{bind_byte_array_members};

}  // namespace

namespace internal {
Any byte_array_from_value(Any const& source) {
  Any plain = unwrap(source);
  if (plain.empty() || plain.is_kind(ObjectType::NONE)) return ByteArray();
  if (plain.is_kind(ObjectType::BYTE_ARRAY)) return plain;
  if (plain.is_kind(ObjectType::INTEGER)) {
    int64_t v = Integer(plain).value();
    if (v < 0 || v > 255)
      return Error(String("[ByteArray] Value is out of range for a byte: {}.").arg(plain));
    char b = static_cast<char>(v);
    return ByteArray(&b, 1);
  }
  if (plain.is_kind(ObjectType::STRING)) {
    std::string_view bytes = String(plain).u8();
    return ByteArray(bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  if (std::optional<Any> converted = try_convert_to(plain, ByteArray::getClass())) return *converted;
  return Error(String("Invalid argument: {}").arg(source));
}
}  // namespace internal

Type const& ByteArray::getType() {
  static Type const type{builtin_class_handle(builtin::BYTE_ARRAY)};
  return type;
}

Class_Generic const& ByteArray::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::BYTE_ARRAY));
  g_byte_array_members.ensure();
  return cls;
}

}  // namespace quon
