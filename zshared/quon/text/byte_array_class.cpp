// The script class "ByteArray": the built-in class takes its members on first
// use. A member that takes "a byte or a byte array" reads an integer 0 .. 255
// as one byte and anything else as a byte array; calling the class converts
// its argument (nothing, a byte, a string's UTF-8 bytes, a byte array).
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/definitions/enum_builder.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// One byte, when the value is an integer 0 .. 255.
std::optional<unsigned char> byte_of(Any const& value) {
  Any plain = unwrap(value);
  if (!plain.is_kind(ObjectType::INTEGER)) return std::nullopt;
  int64_t v = Integer(plain).value();
  if (v < 0 || v > 255) return std::nullopt;
  return static_cast<unsigned char>(v);
}

ByteArray bytes_of(Any const& value) {
  Union<ByteArray, None> found = ByteArray::cast(value);
  if (found.empty()) throw_bad_argument(ByteArray::getType(), value);
  return ByteArray(static_cast<Any const&>(found));
}

// An integer's low eight bits, for `replaced`.
unsigned char low_byte(Any const& value) {
  return static_cast<unsigned char>(Integer(unwrap(value)).value() & 0xFF);
}

ByteArray ba_self(ByteArray self) {
  return self;
}
void ba_init(Any) {}
int ba_at(ByteArray self, int index) {
  return self.at(index);
}
int ba_at_or(ByteArray self, int index, int fallback) {
  return self.atOr(index, static_cast<unsigned char>(fallback));
}
bool ba_contains(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.contains(*b);
  return self.contains(bytes_of(x));
}
int ba_count(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.count(*b);
  return self.count(bytes_of(x));
}
int ba_index_of(ByteArray self, Any x, int from) {
  if (auto b = byte_of(x)) return self.indexOf(*b, from);
  return self.indexOf(bytes_of(x), from);
}
int ba_last_index_of(ByteArray self, Any x, int from) {
  if (auto b = byte_of(x)) return self.lastIndexOf(*b, from);
  return self.lastIndexOf(bytes_of(x), from);
}
bool ba_starts_with(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.startsWith(*b);
  return self.startsWith(bytes_of(x));
}
bool ba_ends_with(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.endsWith(*b);
  return self.endsWith(bytes_of(x));
}
ByteArray ba_sliced(ByteArray self, int from, Any to) {
  Any end = unwrap(to);
  if (end.empty() || end.is_kind(ObjectType::NONE)) return self.sliced(from);
  return self.sliced(from, static_cast<int>(Integer(end).value()));
}
ByteArray ba_padded_left(ByteArray self, int width, int fill) {
  return self.paddedLeft(width, static_cast<unsigned char>(fill));
}
ByteArray ba_padded_right(ByteArray self, int width, int fill) {
  return self.paddedRight(width, static_cast<unsigned char>(fill));
}
ByteArray ba_repeated(ByteArray self, int times) {
  return self.repeated(times);
}
ByteArray ba_reversed(ByteArray self) {
  return self.reversed();
}
ByteArray ba_replaced(ByteArray self, Any before, Any after) {
  bool byte_before = unwrap(before).is_kind(ObjectType::INTEGER);
  bool byte_after = unwrap(after).is_kind(ObjectType::INTEGER);
  if (byte_before && byte_after) return self.replaced(low_byte(before), low_byte(after));
  if (byte_before) return self.replaced(low_byte(before), bytes_of(after));
  if (byte_after) return self.replaced(bytes_of(before), low_byte(after));
  return self.replaced(bytes_of(before), bytes_of(after));
}
Any ba_split(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.split(*b);
  return self.split(bytes_of(x));
}
Any ba_split_skip_empty(ByteArray self, Any x) {
  if (auto b = byte_of(x)) return self.splitSkipEmpty(*b);
  return self.splitSkipEmpty(bytes_of(x));
}
ByteArray ba_join(ByteArray self, Any items) {
  return self.join(items);
}
String ba_to_base64(ByteArray self, int options) {
  return self.toBase64(static_cast<uint32_t>(options));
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
  Any plain = unwrap(other);
  return plain.is_kind(ObjectType::BYTE_ARRAY) && ByteArray(plain).bytes() == self.bytes();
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
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
      class_entry(DefClassEntries::enums, {base64_options()}),
      class_entry(
          DefClassEntries::methods_override,
          {I_Cloneable::getClass(), script_method("clone", &ba_self, nullptr, "Returns self (immutable)."),
           script_method("deepClone", &ba_deep_clone, nullptr, "Returns a byte array owning its bytes.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__init__", &ba_init, "source", nullptr, {}, true, {None::value()}),
           script_method("__isSame__", &ba_is_same),
           script_method("at", &ba_at, "self, index", "Returns the byte at the index (0 outside the array)."),
           script_method("atOr", &ba_at_or, "self, index, fallback",
                         "Returns the byte at the index, or the fallback."),
           script_method("contains", &ba_contains, "self, x", "TRUE if the byte or bytes occur."),
           script_method("count", &ba_count, "self, x", "Counts the byte or the non-overlapping runs."),
           script_method("indexOf", &ba_index_of, "self, x, from", "Position of the first occurrence, or -1.",
                         {}, false, {Any(0)}),
           script_method("lastIndexOf", &ba_last_index_of, "self, x, from",
                         "Position of the last occurrence, or -1.", {}, false, {Any(-1)}),
           script_method("startsWith", &ba_starts_with, "self, x",
                         "TRUE if the bytes start with the byte or bytes."),
           script_method("endsWith", &ba_ends_with, "self, x",
                         "TRUE if the bytes end with the byte or bytes."),
           script_method("sliced", &ba_sliced, "self, start, end", "The bytes from start up to end.", {},
                         false, {None::value()}),
           script_method("paddedLeft", &ba_padded_left, "self, width, fill", "Widened to width on the left.",
                         {}, false, {Any(0)}),
           script_method("paddedRight", &ba_padded_right, "self, width, fill",
                         "Widened to width on the right.", {}, false, {Any(0)}),
           script_method("repeated", &ba_repeated, "self, times", "The bytes repeated."),
           script_method("reversed", &ba_reversed, nullptr, "The bytes in reverse order."),
           script_method("replaced", &ba_replaced, "self, before, after", "Every occurrence replaced."),
           script_method("split", &ba_split, "self, separator", "The pieces between separators."),
           script_method("splitSkipEmpty", &ba_split_skip_empty, "self, separator", "The non-empty pieces."),
           script_method("join", &ba_join, "self, items", "The items joined with these bytes between them."),
           script_method("toBase64", &ba_to_base64, "self, options", "Base64 text of the bytes.", {}, false,
                         {Any(0)}),
           script_method("fromBase64", &ba_from_base64, "text", "Decodes Base64 text.", {}, true),
           script_method("toHex", &ba_to_hex, nullptr, "Hexadecimal text of the bytes."),
           script_method("fromHex", &ba_from_hex, "text", "Decodes hexadecimal text.", {}, true),
           script_method("asNullTerminated", &ba_as_null_terminated, nullptr,
                         "The bytes followed by a zero byte.")}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Integer>("length", &ba_length, "Number of bytes."),
           script_property<Boolean>("isNullTerminated", &ba_is_null_terminated,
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
