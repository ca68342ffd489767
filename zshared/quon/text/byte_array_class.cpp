// The script class "ByteArray": the built-in class takes its members on first
// use. A member that takes "a byte or a byte array" reads an integer 0 .. 255
// as one byte and anything else as a byte array; calling the class converts
// its argument (nothing, a byte, a string's UTF-8 bytes, a byte array).
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/sequence_iterator.h"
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

// The class init step: new instances start from the shared empty array, and
// calling the class goes to a factory that gives that array for no argument
// and converts one argument.
Any byte_array_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  object_value_class* c = Class_Generic(cast).object();
  c->set_initial_value_for_fields(I_Immutable(Any(ByteArray())));
  c->set_factory_unsafe(scalar_factory(ByteArray(), make_closure(&ba_from, String())));
  return None::value();
}

SequenceIterator_Generic ba_iter(ByteArray self) {
  return SequenceIterator_Generic::make(I_Sequence_Generic(static_cast<Any const&>(self)), UInt8::getType());
}

// Script examples call the member on the class with the array first.
member_examples ba_examples(char const* cpp, char const* js, char const* py = nullptr) {
  return {cpp, js, py ? py : js};
}

void bind_byte_array_members() {
  Class_Generic cls = builtin_class_handle(builtin::BYTE_ARRAY);
  // A byte array is the sequence of its bytes.
  Class_Generic bytes = instantiate_interface(I_Sequence_Generic::getClass(), {UInt8::getType()});
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass(), bytes}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("ByteArray validator", byte_array_validator, "cls")}),
      class_entry(DefClassEntries::example,
                  {Any("C++"), Any("const String s = ( \"ABC\"_bytea ).toBase64();")}),
      class_entry(DefClassEntries::example, {Any("JavaScript"), Any("quon.ByteArray.toBase64( 'ABC' )")}),
      class_entry(DefClassEntries::example, {Any("Python"), Any("quon.ByteArray.toBase64( 'ABC' )")}),
      class_entry(DefClassEntries::enums, {base64_options()}),
      class_entry(DefClassEntries::methods_override,
                  {I_Cloneable::getClass(),
                   script_method("clone", &ba_self, nullptr, "Returns self (immutable).",
                                 ba_examples("( \"ABC\"_bytea ).clone()", "quon.ByteArray.clone( 'ABC' )",
                                             "quon.ByteArray.clone( bytearray([ 48, 49, 50 ]) )")),
                   script_method("deepClone", &ba_deep_clone, nullptr,
                                 "Creates a fully independent copy with its own data.",
                                 ba_examples("( \"ABC\"_bytea ).deepClone()",
                                             "quon.ByteArray.deepClone( new Uint8Array([48, 49, 50]) )",
                                             "quon.ByteArray.deepClone( bytearray([ 48, 49, 50 ]) )"))}),
      class_entry(
          DefClassEntries::methods_override,
          {bytes,
           script_method("at", &ba_at, "self, index", "Returns byte's value by it's index.",
                         ba_examples("( \"012\"_bytea ).at( 0 )",
                                     "quon.ByteArray.at( new Uint8Array([48, 49, 50]), 0 )",
                                     "quon.ByteArray.at( bytearray([ 48, 49, 50 ]), 0 )")),
           script_method("atOr", &ba_at_or, "self, index, fallback",
                         "Returns byte's value by it's index or default value.",
                         ba_examples("( \"012\"_bytea ).atOr( 4, 48 )",
                                     "quon.ByteArray.atOr( new Uint8Array([48, 49, 50]), 4, 48 )",
                                     "quon.ByteArray.atOr( bytearray([ 48, 49, 50 ]), 4, 48 )")),
           script_method("contains", &ba_contains_bytes, "self, sub",
                         "Returns TRUE if the bytearray contains a sub bytearray.",
                         ba_examples("( \"ABC\"_bytea ).contains( \"BC\"_bytea )",
                                     "quon.ByteArray.contains( 'ABC', 'BC' )",
                                     "quon.ByteArray.contains( b'012', b'12' )")),
           script_method("contains", &ba_contains_byte, "self, byte",
                         "Returns TRUE if the bytearray contains a byte.",
                         ba_examples("( \"012\"_bytea ).contains( uint8_t( 50 ) )",
                                     "quon.ByteArray.contains( new Uint8Array([48, 49, 50]), 50 )",
                                     "quon.ByteArray.contains( b'012', 50 )")),
           script_method("count", &ba_count, "self, value", "Returns count of occurrences of a value.",
                         {"( \"banana\"_bytea ).count( \"an\"_bytea )"}),
           script_method("indexOf", &ba_index_of, "self, value, from",
                         "Returns index of value or -1 if not found.",
                         ba_examples("( \"012\"_bytea ).indexOf( uint8_t( 50 ) )",
                                     "quon.ByteArray.indexOf( new Uint8Array([48, 49, 50]), 50 )",
                                     "quon.ByteArray.indexOf( b'012', 50 )"),
                         false, {Any(0)}),
           script_method("iter", &ba_iter, nullptr, "Returns an iterator over the bytearray.",
                         ba_examples("( \"012\"_bytea ).iter()",
                                     "[...quon.ByteArray.iter( new Uint8Array([48, 49, 50]) )]",
                                     "list( quon.ByteArray.iter( b'012' ) )")),
           script_method("lastIndexOf", &ba_last_index_of, "self, other, from",
                         "Searches for sub bytearray or byte beginning from the end.",
                         {"( \"abab\"_bytea ).lastIndexOf( \"ab\"_bytea )"}, false, {Any(-1)}),
           script_method("sliced", &ba_sliced, "self, start, stop",
                         "Returns new bytearray from part of the original bytearray.",
                         ba_examples("( \"012\"_bytea ).sliced( 1 )",
                                     "quon.ByteArray.sliced( new Uint8Array([48, 49, 50]), 1 )",
                                     "quon.ByteArray.sliced( b'012', 1 )"),
                         false, {Any(0), None::value()})}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__add__", &ba_add),
           script_method(
               "__init__", &ba_init, "source",
               "Creates an empty bytearray or bytearray from an encoded string/byte.",
               ba_examples("const ByteArray b( \"123\\x0A\"_bytea );", "quon.ByteArray( '123\\x0A' )"), true,
               {None::value()}),
           script_method("__isSame__", &ba_is_same),
           script_method("__mul__", &ba_mul),
           script_method(
               "__tryConvertTo__", &ba_convert, "self, class", nullptr,
               ba_examples("( \"123\"_bytea ).tryConvertTo( String::getClass() )",
                           "quon.ByteArray.tryConvertTo( new Uint8Array([48, 49, 50]), quon.String )",
                           "quon.ByteArray.tryConvertTo( b'123', quon.String )")),
           script_method(
               "asNullTerminated", &ba_as_null_terminated, nullptr,
               "Returns self if 'nullTerminated' is TRUE, otherwise returns a copy with implicit null "
               "terminator."),
           script_method("endsWith", &ba_ends_with, "self, other",
                         "Returns TRUE if the bytearray ends with the specified suffix.",
                         ba_examples("( \"ABC\"_bytea ).endsWith( \"C\"_bytea )",
                                     "quon.ByteArray.endsWith( 'ABC', 'C' )",
                                     "quon.ByteArray.endsWith( b'ABC', b'C' )")),
           script_method("fromBase64", &ba_from_base64, "str",
                         "Creates instance of bytearray from base64-encoded data.",
                         ba_examples("ByteArray::fromBase64( \"C0d7\"_bytea ).unwrap()",
                                     "quon.ByteArray.fromBase64( 'C0d7' )"),
                         true),
           script_method("fromHex", &ba_from_hex, "str",
                         "Creates instance of bytearray from hex-encoded data.",
                         ba_examples("ByteArray::fromHex( \"C0d7\"_bytea ).unwrap()",
                                     "quon.ByteArray.fromHex( 'C0d7' )"),
                         true),
           script_method(
               "join", &ba_join, "self, parts",
               "Concatenates bytearrays (converts an object to bytearray, if need).\nThe bytearray whose "
               "method is called is inserted in between each given element.",
               ba_examples("( \"-\"_bytea ).join( List<ByteArray>{ \"A\"_bytea, \"B\"_bytea } )",
                           "quon.ByteArray.join( '-', [ 'A', 'B' ])",
                           "quon.ByteArray.join( b'-', [ b'A', b'B' ] )")),
           script_method("paddedLeft", &ba_padded_left, "self, width, fill",
                         "Returns a copy of the bytearray left-padded to the specified width.",
                         {"( \"ab\"_bytea ).paddedLeft( 4 )"}, false, {Any(32)}),
           script_method("paddedRight", &ba_padded_right, "self, width, fill",
                         "Returns a copy of the bytearray right-padded to the specified width.",
                         {"( \"ab\"_bytea ).paddedRight( 4 )"}, false, {Any(32)}),
           script_method("repeated", &ba_repeated, "self, count",
                         "Returns a copy of this bytearray repeated the specified number of times.",
                         ba_examples("( \"ABC\"_bytea ).repeated( 2 )", "quon.ByteArray.repeated( 'ABC', 2 )",
                                     "quon.ByteArray.repeated( b'ABC', 2 )")),
           script_method(
               "replaced", &ba_replaced, "self, from, to",
               "Returns a new bytearray resulting from replacing all occurrences of sub bytearrays or "
               "bytes.",
               {"( \"aba\"_bytea ).replaced( \"a\"_bytea, \"xy\"_bytea )"}),
           script_method("reversed", &ba_reversed, nullptr,
                         "Returns a new bytearray with reversed order of bytes.",
                         ba_examples("( \"ABC\"_bytea ).reversed()", "quon.ByteArray.reversed( 'ABC' )",
                                     "quon.ByteArray.reversed( b'ABC' )")),
           script_method("split", &ba_split, "self, separator",
                         "Splits bytearray to list of sub bytearrays using specified separator.",
                         {"( \"a,b\"_bytea ).split()"}, false, {ByteArray(",", 1)}),
           script_method("splitSkipEmpty", &ba_split_skip_empty, "self, separator",
                         "Splits bytearray to list of non-empty sub bytearrays using specified separator.",
                         {"( \"a,,b\"_bytea ).splitSkipEmpty()"}, false, {ByteArray(",", 1)}),
           script_method("startsWith", &ba_starts_with, "self, other",
                         "Returns TRUE if the bytearray starts with the specified prefix.",
                         ba_examples("( \"ABC\"_bytea ).startsWith( \"A\"_bytea )",
                                     "quon.ByteArray.startsWith( 'ABC', 'A' )",
                                     "quon.ByteArray.startsWith( b'ABC', b'A' )")),
           script_method("toBase64", &ba_to_base64, "self, options",
                         "Returns a base64 encoded copy of the bytearray.",
                         ba_examples("( \"ABC\"_bytea ).toBase64()", "quon.ByteArray.toBase64( 'ABC' )",
                                     "quon.ByteArray.toBase64( b'ABC' )"),
                         false, {Any(0)}),
           script_method("toHex", &ba_to_hex, nullptr, "Returns a hex encoded copy of the bytearray.",
                         ba_examples("( \"ABC\"_bytea ).toHex()", "quon.ByteArray.toHex( 'ABC' )",
                                     "quon.ByteArray.toHex( b'ABC' )"))}),
      class_entry(DefClassEntries::properties_override,
                  {bytes, script_property<Int32>(
                              "__len__", &ba_length, "Count of bytes in the bytearray.",
                              ba_examples("( \"ABC\"_bytea ).length()", "quon.ByteArray.length( 'ABC' )",
                                          "quon.ByteArray.length( b'ABC' )"))}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Boolean>(
               "isNullTerminated", &ba_is_null_terminated,
               "TRUE if the byte array ends with an explicit or implicit (right after the last "
               "byte) null terminator"),
           script_property<Boolean>(
               "isPrintableAscii", &ba_is_printable_ascii,
               "TRUE if all bytes in the bytearray are printable ASCII characters (from 32 to "
               "126 inclusive).",
               ba_examples("( \"ABC\"_bytea ).isPrintableAscii()", "quon.ByteArray.isPrintableAscii( 'ABC' )",
                           "quon.ByteArray.isPrintableAscii( b'ABC' )")),
           script_property<Boolean>(
               "isValidUtf8", &ba_is_valid_utf8, "TRUE if the bytearray is valid UTF-8.",
               ba_examples("( \"ABC\"_bytea ).isValidUtf8()", "quon.ByteArray.isValidUtf8( 'ABC' )",
                           "quon.ByteArray.isValidUtf8( b'ABC' )")),
           script_property<Boolean>(
               "isValidUtf16", &ba_is_valid_utf16,
               "TRUE if the bytearray is valid UTF-16 in native endianness.",
               ba_examples("( \"A\\x00B\\x00C\\x00\"_bytea ).isValidUtf16()",
                           "quon.ByteArray.isValidUtf16( \"A\\x00B\\x00C\\x00\" )",
                           "quon.ByteArray.isValidUtf16( b'\\x41\\x00\\x42\\x00\\x43\\x00' )")),
           script_property<Boolean>(
               "isView", &ba_is_view, "TRUE if the bytearray is a view of external data without owning it.",
               ba_examples("( \"ABC\"_bytea ).isView()", "quon.ByteArray.isView( 'ABC' )",
                           "quon.ByteArray.isView( b'ABC' )"))}),
  });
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
