// Byte arrays: reading and searching, slices, transformations, Base64 and
// hexadecimal text, and the class that scripts call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/text/string.h"

using namespace quon;
using namespace quon::internal;

namespace {

ByteArray bytes(std::string const& text) {
  return ByteArray(text.data(), static_cast<unsigned>(text.size()));
}

std::string text_of(Any const& value) {
  Any plain = unwrap(value);
  if (plain.is_kind(ObjectType::BYTE_ARRAY)) return std::string(ByteArray(plain).bytes());
  if (plain.is_kind(ObjectType::STRING)) return std::string(String(plain).u8());
  Error error = Error::cast(plain);
  return error.hasError() ? "E:" + std::string(error.message().u8()) : "?";
}

std::vector<std::string> pieces(List_Generic const& list) {
  std::vector<std::string> made;
  for (unsigned i = 0; i < list.length(); ++i) made.push_back(text_of(list.at(i)));
  return made;
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

}  // namespace

TEST(ByteArrays, ReadingAndSearching) {
  ByteArray abc = bytes("abc");
  EXPECT_EQ(abc.at(-1), 0x63);
  EXPECT_EQ(abc.at(3), 0);
  EXPECT_EQ(abc.at(-4), 0);
  EXPECT_EQ(abc.atOr(5, 0x7A), 0x7A);
  EXPECT_EQ(abc.indexOf(ByteArray(), 100), 100);
  EXPECT_EQ(abc.indexOf(ByteArray(), -5), -5);
  EXPECT_EQ(abc.lastIndexOf(ByteArray()), -1);
  EXPECT_EQ(abc.count(ByteArray()), 0);
  EXPECT_TRUE(abc.contains(ByteArray()));
  EXPECT_EQ(bytes("aaaa").count(bytes("aa")), 2);
  EXPECT_EQ(abc.indexOf(0x62, -1), -1);
  EXPECT_EQ(abc.indexOf(0x61, -10), 0);
  EXPECT_EQ(bytes("aba").lastIndexOf(0x61, -1), 2);
  EXPECT_EQ(bytes("abab").lastIndexOf(bytes("ab"), 5), 2);
  EXPECT_TRUE(abc.startsWith(bytes("ab")));
  EXPECT_FALSE(abc.startsWith(bytes("abcd")));
  EXPECT_TRUE(abc.endsWith(0x63));
  EXPECT_EQ(bytes("a").hash(), 0xE40C292Cu);
}

TEST(ByteArrays, SlicesShareTheBytesAndOutliveTheirParent) {
  ByteArray abcd = bytes("abcd");
  EXPECT_EQ(text_of(abcd.sliced(1, -1)), "bc");
  EXPECT_TRUE(abcd.sliced(2, 1).isEmpty());
  EXPECT_TRUE(abcd.sliced(4).isEmpty());
  ByteArray whole = abcd.sliced(0);
  EXPECT_TRUE(whole.isView());
  EXPECT_FALSE(abcd.isView());
  EXPECT_EQ(text_of(whole), "abcd");
  ByteArray kept = bytes("parent").sliced(2);
  EXPECT_EQ(text_of(kept), "rent");
  EXPECT_FALSE(kept.deepClone().isView());
  EXPECT_TRUE(ByteArray().isView());
  EXPECT_FALSE(ByteArray().isNullTerminated());
}

TEST(ByteArrays, ValidityTests) {
  EXPECT_FALSE(bytes("abc").isValidUtf16());
  EXPECT_FALSE(bytes(std::string("\x00\xD8", 2)).isValidUtf16());
  EXPECT_TRUE(bytes(std::string("\x3D\xD8\x00\xDE", 4)).isValidUtf16());
  EXPECT_FALSE(bytes("\t").isPrintableAscii());
  EXPECT_FALSE(bytes("\x7f").isPrintableAscii());
  EXPECT_TRUE(bytes("ab c~").isPrintableAscii());
  EXPECT_TRUE(bytes("\xC3\xA9").isValidUtf8());
  EXPECT_FALSE(bytes("\xC3").isValidUtf8());
  ByteArray ends_with_zero = bytes(std::string("ab\0", 3));
  EXPECT_TRUE(ends_with_zero.asNullTerminated().same_object(ends_with_zero));
}

TEST(ByteArrays, Transformations) {
  EXPECT_EQ(text_of(bytes("ab").paddedLeft(5, 0x2A)), "***ab");
  ByteArray ab = bytes("ab");
  EXPECT_TRUE(ab.paddedRight(2, 0x2A).same_object(ab));
  EXPECT_TRUE(ab.paddedLeft(-1, 0x2A).same_object(ab));
  EXPECT_EQ(text_of(ab.repeated(3)), "ababab");
  EXPECT_TRUE(ab.repeated(0).isEmpty());
  ByteArray a = bytes("a");
  EXPECT_TRUE(a.reversed().same_object(a));
  EXPECT_EQ(text_of(bytes("abc").reversed()), "cba");
  EXPECT_EQ(text_of(bytes("aXbXc").replaced(0x58, bytes("--"))), "a--b--c");
  EXPECT_EQ(text_of(bytes("aXb").replaced(0x58, ByteArray())), "ab");
  EXPECT_EQ(text_of(bytes("aaa").replaced(bytes("aa"), bytes("b"))), "ba");
  EXPECT_EQ(text_of(bytes("abab").replaced(bytes("ab"), bytes("abab"))), "abababab");
}

TEST(ByteArrays, SplittingAndJoining) {
  EXPECT_EQ(pieces(bytes("a,,b").split(',')), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(pieces(bytes(",a,").split(',')), (std::vector<std::string>{"", "a", ""}));
  EXPECT_EQ(pieces(ByteArray().split(',')), (std::vector<std::string>{""}));
  ByteArray abc = bytes("abc");
  EXPECT_TRUE(Any(abc.split(',').at(0)).same_object(abc));
  EXPECT_EQ(pieces(bytes("a::b").split(bytes("::"))), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ByteArray(abc.split(bytes("::")).at(0)).isView());
  EXPECT_EQ(pieces(bytes(",a,,b,").splitSkipEmpty(',')), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(pieces(bytes(",,,").splitSkipEmpty(',')).empty());
  // An empty separator is never found, as in strings: the search ends.
  EXPECT_EQ(pieces(abc.split(ByteArray())), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(pieces(abc.splitSkipEmpty(ByteArray())), (std::vector<std::string>{"abc"}));
  List_Generic items = List_Generic::create({Any(bytes("a")), Any(98), Any(bytes("c")), Any(256), Any("s")});
  EXPECT_EQ(text_of(bytes(",").join(items)), "a,b,c");
  EXPECT_TRUE(bytes(",").join(List_Generic::create({})).isEmpty());
}

// Lengths are summed in 64 bits: a result past 2^31 - 1 bytes is refused
// before anything is allocated.
TEST(ByteArrays, AResultTooLongIsAnErrorNotAWrappedLength) {
  EXPECT_THROW(bytes("ab").repeated(2000000000), Error);
  Any refused = call_method(bytes("ab"), "repeated", {Any(2000000000)});
  EXPECT_EQ(text_of(refused), "E:The result is too long: 4000000000 units.");
}

TEST(ByteArrays, Base64AndHex) {
  EXPECT_EQ(text_of(bytes("abcd").toBase64()), "YWJjZA==");
  EXPECT_EQ(text_of(bytes("abcd").toBase64(ByteArray::OMIT_PADDING)), "YWJjZA");
  ByteArray fb = bytes("\xFB\xFF");
  EXPECT_EQ(text_of(fb.toBase64(ByteArray::URL_SAFE)), "-_8=");
  EXPECT_EQ(text_of(fb.toBase64()), "+/8=");
  EXPECT_EQ(text_of(fb.toBase64(ByteArray::URL_SAFE | ByteArray::OMIT_PADDING)), "-_8");
  EXPECT_EQ(text_of(ByteArray().toBase64(ByteArray::OMIT_PADDING)), "");
  for (char const* good : {"YWJjZA==", "YWJjZA", "YW Jj\nZA=="}) {
    SCOPED_TRACE(good);
    Any decoded = ByteArray::fromBase64(bytes(good));
    EXPECT_EQ(text_of(decoded), "abcd");
    EXPECT_TRUE(ByteArray(decoded).isNullTerminated());
  }
  EXPECT_EQ(text_of(ByteArray::fromBase64(bytes("-_8"))), "\xFB\xFF");
  EXPECT_EQ(text_of(ByteArray::fromBase64(bytes("YW=Jj"))), "E:Invalid Base64 data.");
  EXPECT_EQ(text_of(ByteArray::fromBase64(bytes("Y"))), "E:Invalid Base64 data.");
  EXPECT_EQ(text_of(bytes(std::string("\x00\xAB\xFF", 3)).toHex()), "00ABFF");
  for (char const* good : {"00abFF", "00 ab ff", "0 0a bF F"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(text_of(ByteArray::fromHex(bytes(good))), std::string("\x00\xAB\xFF", 3));
  }
  EXPECT_EQ(text_of(ByteArray::fromHex(bytes("0g"))), "E:Invalid character: 103.");
  EXPECT_EQ(text_of(ByteArray::fromHex(bytes("abc"))), "E:Unterminated string.");
  EXPECT_EQ(text_of(ByteArray::fromHex(bytes("\xC3"))), "E:Invalid character: -61.");
}

TEST(ByteArrays, TheClassConvertsWhatItIsCalledWith) {
  Class_Generic const& cls = ByteArray::getClass();
  EXPECT_TRUE(Any(cls()).same_object(ByteArray()));
  EXPECT_EQ(text_of(cls(Any(65))), "A");
  EXPECT_EQ(text_of(cls(Any(255))), "\xFF");
  EXPECT_EQ(text_of(cls(Any(256))), "E:[ByteArray] Value is out of range for a byte: 256.");
  EXPECT_EQ(text_of(cls(Any(-1))), "E:[ByteArray] Value is out of range for a byte: -1.");
  EXPECT_EQ(text_of(cls(Any("\xC3\xA9"))), "\xC3\xA9");
  ByteArray existing = bytes("same");
  EXPECT_TRUE(Any(cls(existing)).same_object(existing));
  EXPECT_EQ(text_of(cls(Any(true))).rfind("E:Invalid argument: ", 0), 0u);
  EXPECT_EQ(Integer(call_method(bytes("banana"), "count", {Any(97)})).value(), 3);
  EXPECT_EQ(Integer(call_method(bytes("banana"), "count", {Any(bytes("a"))})).value(), 3);
  EXPECT_EQ(text_of(call_method(bytes("aba"), "replaced", {Any(97), Any(bytes("xy"))})), "xybxy");
  EXPECT_EQ(text_of(call_method(bytes("abc"), "sliced", {Any(1)})), "bc");
}

namespace quon {
namespace byte_array_members_test {
namespace {

// An Integer's decimal text, a Boolean's name, a list's pieces joined by
// "|", else the text_of form.
std::string shape(Any const& value) {
  Any plain = unwrap(value);
  if (plain.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(plain).value());
  if (plain.is_kind(ObjectType::BOOLEAN)) return Boolean(plain).value() ? "TRUE" : "FALSE";
  if (plain.is_kind(ObjectType::LIST)) {
    std::string joined;
    for (std::string const& p : pieces(List_Generic(plain))) joined += (joined.empty() ? "" : "|") + p;
    return "[" + joined + "]";
  }
  return text_of(plain);
}

TEST(ByteArrayMembers, ScriptCallsTakeBytesAndByteArraysAsDeclared) {
  ByteArray digits = bytes("012");
  struct row {
    char const* name;
    Any self;
    char const* member;
    std::vector<Any> args;
    char const* expected;
  };
  row const rows[] = {
      {"at from the end", digits, "at", {Any(-1)}, "50"},
      {"atOr from the end", digits, "atOr", {Any(-1), Any(7)}, "50"},
      {"atOr past the end", digits, "atOr", {Any(3), Any(7)}, "7"},
      {"atOr before the start", digits, "atOr", {Any(-4), Any(7)}, "7"},
      {"atOr with a default beyond a byte",
       digits,
       "atOr",
       {Any(3), Any(256)},
       "E:Expected argument of type 'UInt8' but got '256' instead.\n"},
      {"contains a byte", digits, "contains", {Any(49)}, "TRUE"},
      {"contains bytes", digits, "contains", {Any(bytes("12"))}, "TRUE"},
      {"contains missing bytes", digits, "contains", {Any(bytes("21"))}, "FALSE"},
      {"count a byte", bytes("banana"), "count", {Any(97)}, "3"},
      {"count bytes", bytes("banana"), "count", {Any(bytes("an"))}, "2"},
      {"count neither",
       bytes("banana"),
       "count",
       {Any(1.5)},
       "E:Expected argument of type 'UInt8 | ByteArray' but got '1.5' instead.\n"},
      {"indexOf bytes from", bytes("abab"), "indexOf", {Any(bytes("ab")), Any(1)}, "2"},
      {"indexOf a byte", bytes("abab"), "indexOf", {Any(98)}, "1"},
      {"indexOf neither",
       bytes("abab"),
       "indexOf",
       {Any("x")},
       "E:Expected argument of type 'ByteArray | UInt8' but got 'x' instead.\n"},
      {"lastIndexOf a byte", bytes("abab"), "lastIndexOf", {Any(97)}, "2"},
      {"startsWith a byte", bytes("ab"), "startsWith", {Any(97)}, "TRUE"},
      {"startsWith a byte of an empty array", ByteArray(), "startsWith", {Any(97)}, "FALSE"},
      {"endsWith a byte of an empty array", ByteArray(), "endsWith", {Any(97)}, "FALSE"},
      {"endsWith bytes", bytes("ab"), "endsWith", {Any(bytes("b"))}, "TRUE"},
      {"sliced by default", bytes("abc"), "sliced", {}, "abc"},
      {"sliced with stop None", bytes("abc"), "sliced", {Any(1), None::value()}, "bc"},
      {"sliced with a stop", bytes("abc"), "sliced", {Any(0), Any(2)}, "ab"},
      {"paddedLeft with the default fill", bytes("ab"), "paddedLeft", {Any(4)}, "  ab"},
      {"paddedRight with a fill", bytes("ab"), "paddedRight", {Any(4), Any(42)}, "ab**"},
      {"paddedLeft with a fill beyond a byte",
       bytes("ab"),
       "paddedLeft",
       {Any(4), Any(300)},
       "E:Expected argument of type 'UInt8' but got '300' instead.\n"},
      {"the later of two bad arguments is reported",
       bytes("ab"),
       "paddedLeft",
       {Any("w"), Any(300)},
       "E:Expected argument of type 'UInt8' but got '300' instead.\n"},
      {"split at the default comma", bytes("a,b"), "split", {}, "[a|b]"},
      {"split at a byte", bytes("a;b"), "split", {Any(59)}, "[a|b]"},
      {"splitSkipEmpty at bytes", bytes("a--b----c"), "splitSkipEmpty", {Any(bytes("--"))}, "[a|b|c]"},
      {"replaced a byte by bytes", bytes("aba"), "replaced", {Any(97), Any(bytes("xy"))}, "xybxy"},
      {"replaced bytes by a byte", bytes("abab"), "replaced", {Any(bytes("ab")), Any(99)}, "cc"},
      {"add a byte", bytes("ab"), "__add__", {Any(99)}, "abc"},
      {"add bytes", bytes("ab"), "__add__", {Any(bytes("cd"))}, "abcd"},
      {"mul", bytes("ab"), "__mul__", {Any(3)}, "ababab"},
      {"mul beyond 32 bits",
       bytes("ab"),
       "__mul__",
       {Any(4294967298LL)},
       "E:Expected argument of type 'Int32' but got '4294967298' instead.\n"},
      {"to String", bytes("\xC3\xA9"), "__tryConvertTo__", {String::getClass()}, "\xC3\xA9"},
      {"to String from bad UTF-8",
       bytes("\xC3"),
       "__tryConvertTo__",
       {String::getClass()},
       "E:Invalid UTF-8 data."},
      {"to another class", bytes("a"), "__tryConvertTo__", {Integer::getClass()}, "E:Unsupported conversion"},
      {"isSame with equal bytes", bytes("ab"), "__isSame__", {Any(bytes("ab"))}, "TRUE"},
      {"isSame with a value that is no byte array", bytes("ab"), "__isSame__", {Any(1.5)}, "FALSE"},
      {"an Error argument is the result", bytes("ab"), "count", {Error(String("given"))}, "E:given"},
      {"join bytes and arrays",
       bytes("-"),
       "join",
       {List_Generic::create({Any(97), Any(bytes("bc"))})},
       "a-bc"},
      {"join a list typed as bytes",
       bytes(","),
       "join",
       {List_Generic::create({Any(97), Any(98)}, UInt8::getType())},
       "a,b"},
      {"join a list whose items are strings",
       bytes(","),
       "join",
       {List_Generic::create({Any("a")}, String::getType())},
       "E:Expected argument of type 'I_Iterable<UInt8 | ByteArray>' but got '<List<String> ['a']>' "
       "instead.\n"},
      {"join a value that is no iterable",
       bytes(","),
       "join",
       {Any(5)},
       "E:Expected argument of type 'I_Iterable<UInt8 | ByteArray>' but got '5' instead.\n"},
      {"toBase64 by default", bytes("\xFB\xFF"), "toBase64", {}, "+/8="},
      {"toBase64 url-safe without padding", bytes("\xFB\xFF"), "toBase64", {Any(3)}, "-_8"},
      // The flags cast looks up no names.
      {"toBase64 by a constant's name",
       bytes("\xFB\xFF"),
       "toBase64",
       {Any("URL_SAFE")},
       "E:Expected argument of type 'Base64Options' but got 'URL_SAFE' instead.\n"},
      {"toBase64 with options that are none",
       bytes("a"),
       "toBase64",
       {Any(1.5)},
       "E:Expected argument of type 'Base64Options' but got '1.5' instead.\n"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shape(call_method(r.self, r.member, r.args)), r.expected);
  }
  EXPECT_EQ(shape(bytes("abc").propertyValue(meta_property_untyped("__len__"))), "3");
  EXPECT_FALSE(I_Sequence_Generic::cast(bytes("abc")).empty()) << "a byte array is a sequence of bytes";
  Any iterator = unwrap(call_method(bytes("ab"), "iter"));
  ASSERT_FALSE(I_Iterator_Generic::cast(iterator).empty()) << shape(iterator);
  EXPECT_EQ(shape(call_method(iterator, "next")), "97");
  EXPECT_EQ(shape(call_method(iterator, "next")), "98");
}

TEST(ByteArrayMembers, TheClassIsFinalAndDocumentsItsMembers) {
  Class_Generic const& cls = ByteArray::getClass();
  EXPECT_TRUE(cls.isFinalized());
  EXPECT_EQ(quon::testing::message_of(defclass(List_Generic(
                quon::testing::list_of({Any("BytesChild"), quon::testing::list_of({Any(9), cls})})))),
            "[BytesChild] Unable to use finalized class 'ByteArray' as parent.");
  struct row {
    char const* member;
    char const* doc;
    char const* js;  // nullptr: the member carries no script example
  };
  row const rows[] = {
      {"clone", "Returns self (immutable).", "quon.ByteArray.clone( 'ABC' )"},
      {"deepClone", "Creates a fully independent copy with its own data.",
       "quon.ByteArray.deepClone( new Uint8Array([48, 49, 50]) )"},
      {"at", "Returns byte's value by it's index.", "quon.ByteArray.at( new Uint8Array([48, 49, 50]), 0 )"},
      {"atOr", "Returns byte's value by it's index or default value.",
       "quon.ByteArray.atOr( new Uint8Array([48, 49, 50]), 4, 48 )"},
      {"count", "Returns count of occurrences of a value.", nullptr},
      {"indexOf", "Returns index of value or -1 if not found.",
       "quon.ByteArray.indexOf( new Uint8Array([48, 49, 50]), 50 )"},
      {"iter", "Returns an iterator over the bytearray.",
       "[...quon.ByteArray.iter( new Uint8Array([48, 49, 50]) )]"},
      {"lastIndexOf", "Searches for sub bytearray or byte beginning from the end.", nullptr},
      {"sliced", "Returns new bytearray from part of the original bytearray.",
       "quon.ByteArray.sliced( new Uint8Array([48, 49, 50]), 1 )"},
      {"__init__", "Creates an empty bytearray or bytearray from an encoded string/byte.",
       "quon.ByteArray( '123\\x0A' )"},
      {"__tryConvertTo__", "", "quon.ByteArray.tryConvertTo( new Uint8Array([48, 49, 50]), quon.String )"},
      {"asNullTerminated",
       "Returns self if 'nullTerminated' is TRUE, otherwise returns a copy with implicit null terminator.",
       nullptr},
      {"fromBase64", "Creates instance of bytearray from base64-encoded data.",
       "quon.ByteArray.fromBase64( 'C0d7' )"},
      {"fromHex", "Creates instance of bytearray from hex-encoded data.", "quon.ByteArray.fromHex( 'C0d7' )"},
      {"join",
       "Concatenates bytearrays (converts an object to bytearray, if need).\nThe bytearray whose method is "
       "called "
       "is inserted in between each given element.",
       "quon.ByteArray.join( '-', [ 'A', 'B' ])"},
      {"paddedLeft", "Returns a copy of the bytearray left-padded to the specified width.", nullptr},
      {"replaced",
       "Returns a new bytearray resulting from replacing all occurrences of sub bytearrays or bytes.",
       nullptr},
      {"splitSkipEmpty", "Splits bytearray to list of non-empty sub bytearrays using specified separator.",
       nullptr},
      {"toBase64", "Returns a base64 encoded copy of the bytearray.", "quon.ByteArray.toBase64( 'ABC' )"},
      {"__mul__", "", nullptr},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.member);
    Union<I_Callable_Generic, None> found = cls.definedMethod(meta_method_untyped(r.member));
    ASSERT_FALSE(found.isNone());
    CppCallable_Generic method(static_cast<Any const&>(found));
    EXPECT_EQ(method.doc().u8(), r.doc);
    Union<Any, None> examples = method.annotationValue(String("@examples"));
    if (!r.js) {
      Any cpp = examples.isNone()
                    ? Any()
                    : HashMap_Generic(static_cast<Any const&>(examples)).get(String("JavaScript"));
      EXPECT_TRUE(cpp.empty() || cpp.is_kind(ObjectType::NONE)) << "no script example";
      continue;
    }
    ASSERT_FALSE(examples.isNone());
    HashMap_Generic map(static_cast<Any const&>(examples));
    EXPECT_EQ(text_of(map.get(String("JavaScript"))), r.js);
  }
  Union<Property, None> length = cls.definedProperty(meta_property_untyped("isNullTerminated"));
  ASSERT_FALSE(length.isNone());
  EXPECT_EQ(
      Property(static_cast<Any const&>(length)).doc().u8(),
      "TRUE if the byte array ends with an explicit or implicit (right after the last byte) null terminator");
  // Scripts call the members on the class with the array first, given as a
  // byte array or as text that converts to one.
  struct class_call {
    char const* member;
    std::vector<Any> args;
    char const* expected;
  };
  class_call const calls[] = {
      {"toBase64", {Any("ABC")}, "QUJD"},
      {"toHex", {Any("ABC")}, "414243"},
      {"reversed", {Any("ABC")}, "CBA"},
      {"repeated", {Any("AB"), Any(2)}, "ABAB"},
      {"join", {Any("-"), List_Generic::create({Any(bytes("A")), Any(bytes("B"))})}, "A-B"},
      {"sliced", {Any(bytes("012")), Any(1)}, "12"},
      {"fromHex", {Any(bytes("C0d7"))}, "\xC0\xD7"},
      {"fromBase64", {Any(bytes("QUJD"))}, "ABC"},
  };
  for (class_call const& c : calls) {
    SCOPED_TRACE(c.member);
    Union<I_Callable_Generic, None> found = cls.definedMethod(meta_method_untyped(c.member));
    ASSERT_FALSE(found.isNone());
    std::vector<Any> args = c.args;
    EXPECT_EQ(text_of(I_Callable_Generic(static_cast<Any const&>(found))
                          .call_n(args.data(), static_cast<unsigned>(args.size()))),
              c.expected);
  }
  // The factory chooses by count: two arguments match neither overload.
  Any two = cls(Any(1), Any(2));
  EXPECT_TRUE(Error::cast(unwrap(two)).hasError()) << text_of(two);
}

}  // namespace
}  // namespace byte_array_members_test
}  // namespace quon
