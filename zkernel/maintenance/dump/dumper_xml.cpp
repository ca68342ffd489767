#include "zkernel/maintenance/dump/dumper_xml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/maintenance/dump/dump_encoding.h"
#include "zkernel/maintenance/exchange/text_encoding.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {

struct XmlParserState {
  XML_Parser mParser = nullptr;
  uint64_t mFed = 0;
  uint64_t mLastEvent = 0;
  ~XmlParserState() {
    if (mParser) XML_ParserFree(mParser);
  }
};

namespace {

std::u16string_view View(String const& text) {
  return text.c_str() ? std::u16string_view(text.c_str(), static_cast<size_t>(text.length()))
                      : std::u16string_view();
}

// The parser gives well-formed UTF-8.
std::u16string Utf16Of(char const* text, size_t length) {
  std::u16string units;
  units.reserve(length);
  auto const* b = reinterpret_cast<unsigned char const*>(text);
  for (size_t i = 0; i < length;) {
    uint32_t c = b[i];
    size_t size = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + size > length) size = length - i;
    if (size > 1) c &= 0xFF >> (size + 1);
    for (size_t k = 1; k < size; ++k) c = (c << 6) | (b[i + k] & 0x3F);
    i += size;
    if (c >= 0x10000) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

String StringOf(char const* text) {
  std::u16string const units = Utf16Of(text, std::strlen(text));
  return String(units.data(), static_cast<int>(units.size()));
}

extern "C" {
void OnStart(void* data, XML_Char const* name, XML_Char const** attributes) {
  static_cast<Dumper_XML*>(data)->HandleStart(name, attributes);
}
void OnEnd(void* data, XML_Char const* name) {
  static_cast<Dumper_XML*>(data)->HandleEnd(name);
}
void OnText(void* data, XML_Char const* text, int length) {
  static_cast<Dumper_XML*>(data)->HandleText(text, length);
}
void OnOther(void* data, XML_Char const*, int) {
  static_cast<Dumper_XML*>(data)->NoteEvent();
}
void OnDoctype(void* data, XML_Char const*, XML_Char const*, XML_Char const*, int) {
  static_cast<Dumper_XML*>(data)->Refuse("a document type declaration is not allowed");
}
void OnEntity(void* data, XML_Char const*, int, XML_Char const*, int, XML_Char const*, XML_Char const*,
              XML_Char const*, XML_Char const*) {
  static_cast<Dumper_XML*>(data)->Refuse("an entity declaration is not allowed");
}
}

}  // namespace

// ---- the element objects' base

INTERFACE_ITEM const* Dumpable_XML::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Dumpable::kInterfaceId, FaceOffset<I_Dumpable>(this)}, {0, 0}};
  return table;
}

I_Dumper* Dumpable_XML::get_Dumper() const {
  return mDumper;
}

void Dumpable_XML::OnStartElement(std::u16string_view, XmlAttributes const&) {}
void Dumpable_XML::OnEndElement(std::u16string_view) {}
void Dumpable_XML::OnCharacterData(std::u16string_view) {}

Dumper_XML* Dumpable_XML::AsXmlDumper(I_Dumper& dumper) {
  return dynamic_cast<Dumper_XML*>(&dumper);
}

void Dumpable_XML::AppendText(std::u16string_view text) {
  if (static_cast<size_t>(mText.length()) + text.size() > kMaxElementText) {
    String message(u"the text of an element is longer than ");
    message.addUInt(static_cast<uint32_t>(kMaxElementText));
    message += u" characters";
    mDumper->ThrowAtCurrentPlace(message);
  }
  mText.append(text.data(), static_cast<int>(text.size()));
}

String const& Dumpable_XML::Attribute(XmlAttributes const& attributes, size_t position,
                                      std::u16string_view element) const {
  if (attributes.size() < position) {
    String message(u"the element ");
    message.append(element.data(), static_cast<int>(element.size()));
    message += u" has fewer than ";
    message.addUInt(static_cast<uint32_t>(position));
    message += u" attributes";
    mDumper->ThrowAtCurrentPlace(message);
  }
  return attributes.mValues[position - 1];
}

void IgnoreHandler::OnStartElement(std::u16string_view name, XmlAttributes const&) {
  if (name == mName) ++mDepth;
}

void IgnoreHandler::OnEndElement(std::u16string_view name) {
  if (name != mName) return;
  if (mDepth > 0) {
    --mDepth;
    return;
  }
  smart_ptr<IgnoreHandler> const self(this);
  mDumper->PopHandler();
}

// ---- the dumper

Dumper_XML::Dumper_XML(smart_ptr<I_FileIterator> fileStorage, EDumpData content, bool formatted,
                       OS_Type lineEnds, String encoding)
    : Dumper_XML_Writer(std::move(fileStorage), formatted, lineEnds), mContent(content) {
  mEncoding = std::move(encoding);
  SetEncoding(mEncoding, false);
}

Dumper_XML::Dumper_XML(smart_ptr<I_FileIterator> fileStorage, String encoding)
    : Dumper_XML_Writer(std::move(fileStorage), false, kOS_Default), mContent(static_cast<EDumpData>(-1)) {
  mEncoding = std::move(encoding);
  DetectEncoding();
}

Dumper_XML::~Dumper_XML() = default;

void Dumper_XML::SetEncoding(String const& name, bool reading) {
  String const converterName = DumpConverterName(name);
  if (reading) {
    TextDecoder check(converterName);  // an unknown name is refused here
    mDecoderName = converterName;
  } else {
    mEncoder = std::make_unique<TextEncoder>(converterName);
  }
}

void Dumper_XML::DetectEncoding() {
  mFileStorage->put_Position(0);
  char first[4] = {};
  uint32_t const got = mFileStorage->Read(first, sizeof first);
  int32_t signature = 0;
  int32_t status = 0;
  char const* detected =
      pzu_detectUnicodeSignature
          ? pzu_detectUnicodeSignature(first, static_cast<int32_t>(got), &signature, &status)
          : nullptr;
  if (!pzu_detectUnicodeSignature) {
    TextDecoder probe(String(u"UTF-16LE"));
    signature = static_cast<int32_t>(probe.TakeSignature(reinterpret_cast<unsigned char const*>(first), got));
    if (signature == 3) detected = "UTF-8";
    if (signature == 2) detected = static_cast<unsigned char>(first[0]) == 0xFF ? "UTF-16LE" : "UTF-16BE";
    if (signature == 4) detected = static_cast<unsigned char>(first[0]) == 0xFF ? "UTF-32LE" : "UTF-32BE";
  }
  if (!detected || status > 0) signature = 0;
  mFileStorage->put_Position(static_cast<uint64_t>(signature));
  SetEncoding(detected && signature ? String(detected) : mEncoding, true);
}

void Dumper_XML::WriteSignature() {
  std::string_view const bytes = DumpSignature(mEncoding);
  if (!bytes.empty()) mFileStorage->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void Dumper_XML::Flush() {
  std::string out;
  if (mEncoder->Append(out, View(mBuffer))) throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET);
  mBuffer.clear();
  if (!out.empty()) mFileStorage->Write(out.data(), static_cast<uint32_t>(out.size()));
}

void Dumper_XML::FinishOutput() {
  Flush();
  std::string out;
  mEncoder->Finish(out);
  if (!out.empty()) mFileStorage->Write(out.data(), static_cast<uint32_t>(out.size()));
}

// ---- loading

void Dumper_XML::LoadDump(smart_ptr<I_Dumpable> dumpable) {
  mDumpable = std::move(dumpable);
  if (!mDumpable) return;
  mParser = std::make_unique<XmlParserState>();
  mParser->mParser = XML_ParserCreate("UTF-16LE");
  if (!mParser->mParser) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
  XML_Parser const parser = mParser->mParser;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetDefaultHandlerExpand(parser, OnOther);
  XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
  XML_SetEntityDeclHandler(parser, OnEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  mPending = nullptr;
  mHandlers.clear();
  try {
    Parse();
  } catch (...) {
    mHandlers.clear();
    mParser.reset();
    throw;
  }
  mHandlers.clear();
  mParser.reset();
}

void Dumper_XML::Parse() {
  I_FileIterator& file = *mFileStorage;
  uint64_t const length = file.get_File()->get_Length();
  uint64_t position = file.get_Position();
  TextDecoder decoder(mDecoderName);
  std::string pending;
  std::u16string units;
  std::string bytes;
  char piece[kReadPiece];
  for (bool last = false; !last;) {
    uint32_t const want =
        static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, length - std::min(length, position)));
    uint32_t const got = want ? file.Read(piece, want) : 0;
    position += got;
    last = position >= length || got == 0;
    uint64_t const pendingStart = position - got - pending.size();
    pending.append(piece, got);
    units.clear();
    if (std::optional<size_t> const bad = decoder.Decode(pending, last, units)) {
      String message(u"bytes that are no text of the encoding at byte ");
      message.addLLong(static_cast<int64_t>(pendingStart + *bad));
      ThrowAtCurrentPlace(message);
    }
    bytes.clear();
    for (char16_t unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    mParser->mFed += bytes.size();
    XML_Status const status = XML_Parse(mParser->mParser, bytes.data(), static_cast<int>(bytes.size()),
                                        last ? XML_TRUE : XML_FALSE);
    if (mPending) std::rethrow_exception(mPending);
    if (status == XML_STATUS_ERROR)
      ThrowAtCurrentPlace(StringOf(XML_ErrorString(XML_GetErrorCode(mParser->mParser))));
    if (mParser->mFed - mParser->mLastEvent > kMaxPendingBytes) {
      String message(u"markup of more than ");
      message.addLLong(static_cast<int64_t>(kMaxPendingBytes));
      message += u" bytes";
      ThrowAtCurrentPlace(message);
    }
  }
}

void Dumper_XML::ThrowAtCurrentPlace(String const& text) const {
  String message(text);
  uint64_t line = 0;
  uint64_t column = 0;
  if (mParser && mParser->mParser) {
    line = XML_GetCurrentLineNumber(mParser->mParser);
    column = XML_GetCurrentColumnNumber(mParser->mParser);
  }
  message += u", line: ";
  message.addLLong(static_cast<int64_t>(line));
  message += u", position ";
  message.addLLong(static_cast<int64_t>(column));
  throw xXMLParserError(ERR_XML_PARSER_ERROR, message);
}

template <class Work>
void Dumper_XML::Guarded(Work work) {
  if (mPending) return;
  try {
    NoteEvent();
    work();
  } catch (...) {
    mPending = std::current_exception();
    XML_StopParser(mParser->mParser, XML_FALSE);
  }
}

void Dumper_XML::NoteEvent() {
  XML_Index const index = XML_GetCurrentByteIndex(mParser->mParser);
  if (index > 0) mParser->mLastEvent = static_cast<uint64_t>(index);
}

void Dumper_XML::Refuse(char const* text) {
  Guarded([&] { ThrowAtCurrentPlace(String(text)); });
}

void Dumper_XML::HandleStart(char const* name, char const** attributes) {
  Guarded([&] {
    std::u16string const element = Utf16Of(name, std::strlen(name));
    XmlAttributes values;
    for (char const** a = attributes; a && a[0]; a += 2) {
      values.mNames.push_back(StringOf(a[0]));
      values.mValues.push_back(StringOf(a[1]));
    }
    if (mHandlers.empty()) {
      OnDocumentStart(element, values);
    } else {
      smart_ptr<Dumpable_XML> const top = mHandlers.back();
      top->OnStartElement(element, values);
    }
  });
}

void Dumper_XML::HandleEnd(char const* name) {
  Guarded([&] {
    std::u16string const element = Utf16Of(name, std::strlen(name));
    if (mHandlers.empty()) {
      OnDocumentEnd(element);
    } else {
      smart_ptr<Dumpable_XML> const top = mHandlers.back();
      top->OnEndElement(element);
    }
  });
}

void Dumper_XML::HandleText(char const* text, int length) {
  Guarded([&] {
    if (mHandlers.empty()) return;
    std::u16string const units = Utf16Of(text, static_cast<size_t>(length));
    smart_ptr<Dumpable_XML> const top = mHandlers.back();
    top->OnCharacterData(units);
  });
}

void Dumper_XML::PushHandler(smart_ptr<Dumpable_XML> element) {
  element->put_Dumper(this);
  mHandlers.push_back(std::move(element));
}

void Dumper_XML::PopHandler() {
  if (!mHandlers.empty()) mHandlers.pop_back();
}

// ---- writing helpers

void CheckDumpEncoding(String const& name) {
  TextEncoder check(DumpConverterName(name));
}

StXmlElement::StXmlElement(Dumper_XML& dumper, char const* name)
    : mDumper(dumper), mName(name), mExceptions(std::uncaught_exceptions()) {
  Open({});
}

StXmlElement::StXmlElement(Dumper_XML& dumper, char const* name, char const* attribute, String const& value)
    : mDumper(dumper), mName(name), mExceptions(std::uncaught_exceptions()) {
  Open({{attribute, &value}});
}

StXmlElement::StXmlElement(Dumper_XML& dumper, char const* name, char const* attribute1, String const& value1,
                           char const* attribute2, String const& value2)
    : mDumper(dumper), mName(name), mExceptions(std::uncaught_exceptions()) {
  Open({{attribute1, &value1}, {attribute2, &value2}});
}

void StXmlElement::Open(std::initializer_list<std::pair<char const*, String const*>> attributes) {
  mDumper.WriteIndent();
  mDumper.WriteAscii("<");
  mDumper.WriteAscii(mName);
  for (auto const& [attribute, value] : attributes) {
    mDumper.WriteAscii(" ");
    mDumper.WriteAscii(attribute);
    mDumper.WriteAscii("=\"");
    mDumper.Write(*value);
    mDumper.WriteAscii("\"");
  }
  mDumper.WriteAscii(">");
  mDumper.WriteNewLine();
  mDumper.Flush();
}

StXmlElement::~StXmlElement() noexcept(false) {
  // While an error unwinds, the document is abandoned: nothing more is written.
  if (std::uncaught_exceptions() > mExceptions) return;
  mDumper.WriteIndent();
  mDumper.WriteAscii("</");
  mDumper.WriteAscii(mName);
  mDumper.WriteAscii(">");
  mDumper.WriteNewLine();
  mDumper.Flush();
}

void WriteProperty(Dumper_XML& dumper, char const* name, String const& value) {
  dumper.WriteIndent();
  dumper.WriteAscii("<");
  dumper.WriteAscii(name);
  dumper.WriteAscii(">");
  dumper.Write(value);
  dumper.WriteAscii("</");
  dumper.WriteAscii(name);
  dumper.WriteAscii(">");
  dumper.WriteNewLine();
}

void WriteProperty(Dumper_XML& dumper, char const* name, int32_t value) {
  String text;
  text.addInt(value);
  WriteProperty(dumper, name, text);
}

void WriteProperty(Dumper_XML& dumper, char const* name, uint32_t value) {
  String text;
  text.addUInt(value);
  WriteProperty(dumper, name, text);
}

String XmlEscaped(String const& text) {
  String escaped(text);
  escaped.addXmlEncoding();
  return escaped;
}

}  // namespace tqr
