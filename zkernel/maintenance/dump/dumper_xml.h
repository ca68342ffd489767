// The XML file dumpers' common part: the output encoding (its signature,
// the conversion of each flushed piece) and the loader that reads a dump
// file back through the XML parser into a stack of element objects.
//
// Output: the text is built in UTF-16 and flushed piecewise, so a dump of
// any size is written with bounded memory. An empty encoding name, "UTF-16"
// and "UTF16" write the signature FF FE and little-endian units; "utf-16le"
// and "utf16le" the same units with no signature; "UTF-8" EF BB BF and UTF-8;
// "UTF-32" FF FE 00 00 and little-endian 32-bit units; "UTF-7", "SCSU",
// "BOCU-1" and "UTF-EBCDIC" their signatures; any other encoding no
// signature.
//
// Loading: a signature in the first 4 bytes names the encoding (else the
// given name does); the file is read in pieces of at most 1024 bytes,
// decoded to UTF-16 and handed to the parser, the last piece as the final
// one. Each event goes to the element object on top of the handler stack,
// or to the document's handlers when the stack is empty. Refused, each with
// an xXMLParserError naming the line and column: what the parser finds not
// well-formed (a truncated document, wrong nesting, an undefined entity); a
// document type declaration (no entity is ever declared or expanded);
// bytes that are no text of the encoding; a start tag with fewer
// attributes than its element's form reads; markup of more than
// kMaxPendingBytes bytes (an endless attribute value) and element text of
// more than kMaxElementText code units.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/catalog/database/dumper.h"

namespace tqr {

class Dumper_XML;
class TextEncoder;
struct XmlParserState;

// The attribute values of a start tag in document order; the loaders read
// them by position, never by name. Names are kept for custom properties.
struct XmlAttributes {
  std::vector<String> mNames;
  std::vector<String> mValues;
  size_t size() const { return mValues.size(); }
};

// The base of the XML element objects: a text accumulator and the three
// handlers, each of which does nothing unless a subclass gives it a body.
class Dumpable_XML : public UnknownImpl<I_Dumpable> {
 public:
  // Text of one element longer than this is refused while loading.
  static constexpr size_t kMaxElementText = size_t{64} << 20;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_Dumper* get_Dumper() const override;
  void DumpDescription(I_Dumper&) override {}
  void DumpStructureData(I_Dumper&) override {}
  void DumpUserData(I_Dumper&) override {}

  virtual void OnStartElement(std::u16string_view name, XmlAttributes const& attributes);
  virtual void OnEndElement(std::u16string_view name);
  virtual void OnCharacterData(std::u16string_view text);

  void put_Dumper(Dumper_XML* dumper) { mDumper = dumper; }

 protected:
  // The XML dumper, or null for any other kind of dumper.
  static Dumper_XML* AsXmlDumper(I_Dumper& dumper);
  // Appends to the accumulator within kMaxElementText.
  void AppendText(std::u16string_view text);
  // The value at the position (from 1); a tag with fewer is refused.
  String const& Attribute(XmlAttributes const& attributes, size_t position,
                          std::u16string_view element) const;

  Dumper_XML* mDumper = nullptr;
  String mText;
};

// Swallows one element with everything inside it: pushed at the element's
// start, it pops itself at the end tag that closes it.
class IgnoreHandler final : public Dumpable_XML {
 public:
  explicit IgnoreHandler(std::u16string_view name) : mName(name) {}

  void OnStartElement(std::u16string_view name, XmlAttributes const& attributes) override;
  void OnEndElement(std::u16string_view name) override;

 private:
  std::u16string mName;
  uint32_t mDepth = 0;
};

class Dumper_XML : public Dumper_XML_Writer {
 public:
  // Bytes of input the parser may hold without reporting anything.
  static constexpr uint64_t kMaxPendingBytes = uint64_t{1} << 20;
  static constexpr uint32_t kReadPiece = 1024;

  // Writing: an unknown encoding throws xInvalidCharSetError.
  Dumper_XML(smart_ptr<I_FileIterator> fileStorage, EDumpData content, bool formatted, OS_Type lineEnds,
             String encoding);
  // Loading: reads the signature at the file's start.
  Dumper_XML(smart_ptr<I_FileIterator> fileStorage, String encoding);
  ~Dumper_XML() override;

  // The name compared without regard to case; see the header comment.
  void WriteSignature();
  // Converts the buffer, writes it at the file's position and empties it.
  // A character the encoding has no form for throws xInvalidCharSetError.
  void Flush();
  // Flush, then the bytes that end the text (a stateful encoding's return
  // to its initial state).
  void FinishOutput();
  EDumpData get_Content() const { return mContent; }

  // Runs the parser over the file; the dumpable answers the document's events.
  void LoadDump(smart_ptr<I_Dumpable> dumpable) override;

  // The handler stack: the object answers the events until it pops itself.
  void PushHandler(smart_ptr<Dumpable_XML> element);
  void PopHandler();
  // An xXMLParserError with the text, the line and the column.
  [[noreturn]] void ThrowAtCurrentPlace(String const& text) const;

  // Events of the document level (no element object on the stack).
  virtual void OnDocumentStart(std::u16string_view name, XmlAttributes const& attributes) = 0;
  virtual void OnDocumentEnd(std::u16string_view) {}

  // The parser's callbacks; they hold back exceptions for the load.
  void HandleStart(char const* name, char const** attributes);
  void HandleEnd(char const* name);
  void HandleText(char const* text, int length);
  void NoteEvent();
  void Refuse(char const* text);

 protected:
  smart_ptr<I_Dumpable> get_Dumpable() const { return mDumpable; }

 private:
  void SetEncoding(String const& name, bool reading);
  void DetectEncoding();
  void Parse();
  template <class Work>
  void Guarded(Work work);

  EDumpData mContent;
  String mEncoding;
  std::unique_ptr<TextEncoder> mEncoder;
  String mDecoderName;
  std::vector<smart_ptr<Dumpable_XML>> mHandlers;
  std::unique_ptr<XmlParserState> mParser;
  std::exception_ptr mPending;
};

// Opening tag (with up to two attributes, values as given) on a line of
// its own, flushed; the closing tag likewise when the guard ends.
class StXmlElement {
 public:
  StXmlElement(Dumper_XML& dumper, char const* name);
  StXmlElement(Dumper_XML& dumper, char const* name, char const* attribute, String const& value);
  StXmlElement(Dumper_XML& dumper, char const* name, char const* attribute1, String const& value1,
               char const* attribute2, String const& value2);
  ~StXmlElement() noexcept(false);
  StXmlElement(StXmlElement const&) = delete;
  StXmlElement& operator=(StXmlElement const&) = delete;

 private:
  void Open(std::initializer_list<std::pair<char const*, String const*>> attributes);

  Dumper_XML& mDumper;
  char const* mName;
  int mExceptions;
};

class StDumperLevel {
 public:
  explicit StDumperLevel(I_Dumper& dumper) : mDumper(dumper) { mDumper.LevelInc(); }
  ~StDumperLevel() { mDumper.LevelDec(); }
  StDumperLevel(StDumperLevel const&) = delete;
  StDumperLevel& operator=(StDumperLevel const&) = delete;

 private:
  I_Dumper& mDumper;
};

// An encoding name the writing dumper does not take: xInvalidCharSetError.
void CheckDumpEncoding(String const& name);

// One line: indentation, "<name>", the value unchanged, "</name>", a line break.
void WriteProperty(Dumper_XML& dumper, char const* name, String const& value);
void WriteProperty(Dumper_XML& dumper, char const* name, int32_t value);
void WriteProperty(Dumper_XML& dumper, char const* name, uint32_t value);

// An XML-escaped copy.
String XmlEscaped(String const& text);

}  // namespace tqr
