// The text writers and the XML dumper's output side: levels, indentation
// and line breaks by system kind, and the signature and units of each
// encoding name, read back by the loader's detection.
#include "zkernel/catalog/database/dumper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/maintenance/dump/dumper_xml.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

std::u16string Text(String const& text) {
  return text.c_str() ? std::u16string(text.c_str(), static_cast<size_t>(text.length())) : std::u16string();
}

TEST(TextWriter, LevelsIndentationAndLineBreaks) {
  Dumper_JSON_Writer writer(nullptr, true, kOS_Mac);
  EXPECT_EQ(writer.LevelInc(), 0u);
  EXPECT_EQ(writer.LevelInc(), 1u);
  EXPECT_EQ(writer.get_Level(), 2u);
  writer.WriteIndent();
  writer.WriteAscii("x");
  writer.WriteNewLine(2);
  EXPECT_EQ(writer.LevelDec(), 2u);
  writer.put_Level(14);
  writer.WriteIndent();
  EXPECT_EQ(Text(writer.get_Buffer()), u"\t\tx\n\n" + std::u16string(10, u'\t')) << "ten tabs at most";

  struct Case {
    OS_Type lineEnds;
    char16_t const* lineEnd;
  };
  for (Case const& c : std::vector<Case>{{kOS_Default, u"\r\n"},
                                         {kOS_Mac, u"\n"},
                                         {kOS_Windows, u"\r\n"},
                                         {kOS_Unix, u"\n"},
                                         {static_cast<OS_Type>(9), u""}}) {
    SCOPED_TRACE(c.lineEnds);
    Dumper_JSON_Writer formatted(nullptr, true, c.lineEnds);
    formatted.WriteNewLine();
    EXPECT_EQ(Text(formatted.get_Buffer()), c.lineEnd);
    Dumper_JSON_Writer plain(nullptr, false, c.lineEnds);
    plain.LevelInc();
    plain.WriteIndent();
    plain.WriteNewLine(3);
    EXPECT_TRUE(plain.get_Buffer().isEmpty());
  }
}

// A loading dumper over the bytes: the document's elements by name.
class Collector final : public Dumper_XML {
 public:
  using Dumper_XML::Dumper_XML;
  void DoDump(smart_ptr<I_Dumpable>) override {}
  void OnDocumentStart(std::u16string_view name, XmlAttributes const& attributes) override {
    mSeen += name;
    for (String const& value : attributes.mValues) mSeen += u"=" + Text(value);
    mSeen += u";";
  }
  std::u16string mSeen;
};

class Writer final : public Dumper_XML {
 public:
  using Dumper_XML::Dumper_XML;
  void DoDump(smart_ptr<I_Dumpable>) override {}
  void OnDocumentStart(std::u16string_view, XmlAttributes const&) override {}
};

TEST(XmlDumperEncoding, EachNameWritesItsSignatureAndReadsBack) {
  struct Case {
    char16_t const* encoding;
    std::string start;
  };
  std::vector<Case> const cases = {
      {u"", "\xFF\xFE<\0"},
      {u"UTF-16", "\xFF\xFE<\0"},
      {u"utf-16le", std::string("<\0", 2)},
      {u"UTF-16BE", std::string("\0<", 2)},
      {u"UTF-8", "\xEF\xBB\xBF<"},
      {u"utf8", "\xEF\xBB\xBF<"},
      {u"UTF-32", std::string("\xFF\xFE\0\0<\0\0\0", 8)},
      {u"UTF-7", "\x2B\x2F\x76\x38<"},
      {u"BOCU-1", "\xFB\xEE\x28"},
      {u"SCSU", "\x0E\xFE\xFF"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.encoding).getBufferUtf8());
    try {
      smart_ptr<I_File> file(new File_RAM());
      file->Create();
      smart_ptr<Writer> writer(
          new Writer(MakeNewFileIterator(1, file), kDumpRecordsOnly, false, kOS_Unix, String(c.encoding)));
      writer->WriteSignature();
      writer->Write(String(u"<a v=\"\u00E9\u4E2D\"/>"));
      writer->FinishOutput();
      std::string bytes(static_cast<size_t>(file->get_Length()), '\0');
      file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
      EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);

      // Read back with the name given (a signature would win over it).
      smart_ptr<Collector> reader(new Collector(MakeNewFileIterator(1, file), String(c.encoding)));
      reader->LoadDump(smart_ptr<I_Dumpable>(new Dumpable_XML()));
      EXPECT_EQ(reader->mSeen, u"a=\u00E9\u4E2D;");
    } catch (xException const& error) {
      ADD_FAILURE() << error.what();
    }
  }
  // A character without a form in the encoding, and an unknown name.
  smart_ptr<I_File> file(new File_RAM());
  file->Create();
  smart_ptr<Writer> latin(
      new Writer(MakeNewFileIterator(1, file), kDumpRecordsOnly, false, kOS_Unix, String(u"ISO-8859-1")));
  latin->Write(String(u"\u4E2D"));
  EXPECT_EQ(test::ErrorOf([&] { latin->Flush(); }), static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
  EXPECT_EQ(test::ErrorOf([&] {
              smart_ptr<Writer>(new Writer(MakeNewFileIterator(1, file), kDumpRecordsOnly, false, kOS_Unix,
                                           String(u"UTF-EBCDIC-none")));
            }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
}

}  // namespace
}  // namespace tqr
