// The pairing of dumpers and dumpable objects: a dumper writes objects as
// text into its buffer (and, for file dumps, on into a file) and reads a
// file back into them. The two text writers add indentation by level and
// line breaks of an operating-system flavour; they never escape: callers
// escape texts where their forms say so.
#pragma once

#include <cstdint>

#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/storage/cache/i_file_iterator.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Dumper;

class I_Dumpable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Dumpable;

  // The dumper the object last wrote to; no reference added.
  virtual I_Dumper* get_Dumper() const = 0;
  // The object's schema.
  virtual void DumpDescription(I_Dumper& dumper) = 0;
  // The data that belongs to the schema itself.
  virtual void DumpStructureData(I_Dumper& dumper) = 0;
  // Records and the like.
  virtual void DumpUserData(I_Dumper& dumper) = 0;
};

class I_Dumper : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Dumper;

  virtual uint16_t get_Level() const = 0;
  virtual void put_Level(uint16_t level) = 0;
  // Null for string renderings.
  virtual smart_ptr<I_FileIterator> get_FileStorage() const = 0;
  virtual void DoDump(smart_ptr<I_Dumpable> dumpable) = 0;
  virtual void LoadDump(smart_ptr<I_Dumpable> dumpable) = 0;
  // Each answers the level before the change.
  virtual uint16_t LevelInc() = 0;
  virtual uint16_t LevelDec() = 0;
};

// Keeps the file storage, the text buffer, the level and the line-break
// flavour; DoDump and LoadDump are the subclasses'.
class Dumper : public UnknownImpl<I_Dumper> {
 public:
  Dumper(smart_ptr<I_FileIterator> fileStorage, OS_Type lineEnds);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  uint16_t get_Level() const override { return mLevel; }
  void put_Level(uint16_t level) override { mLevel = level; }
  smart_ptr<I_FileIterator> get_FileStorage() const override { return mFileStorage; }
  uint16_t LevelInc() override { return mLevel++; }
  uint16_t LevelDec() override { return mLevel == 0 ? 0 : mLevel--; }

  OS_Type get_OSType() const { return mOSType; }
  String const& get_Buffer() const { return mBuffer; }
  void Write(String const& text) { mBuffer += text; }
  void Write(char16_t const* text) { mBuffer += text; }
  // 8-bit literals of the writers' own forms (ASCII).
  void WriteAscii(char const* text) { mBuffer += text; }

 protected:
  smart_ptr<I_Dumpable> mDumpable;
  smart_ptr<I_FileIterator> mFileStorage;
  String mBuffer;
  uint16_t mLevel = 0;
  OS_Type mOSType;
};

// Indentation and line breaks, both only in a formatted text. Levels above
// the last entry of the table are indented as the last entry.
class Dumper_TextWriter : public Dumper {
 public:
  static constexpr uint16_t kMaxTabs = 10;

  Dumper_TextWriter(smart_ptr<I_FileIterator> fileStorage, bool formatted, OS_Type lineEnds)
      : Dumper(std::move(fileStorage), lineEnds), mFormatted(formatted) {}

  bool get_Formatted() const { return mFormatted; }
  void WriteIndent();
  // CR LF for Default and Windows, LF for Mac and Unix, nothing otherwise.
  void WriteNewLine(uint32_t count = 1);

 protected:
  bool mFormatted;
};

class Dumper_XML_Writer : public Dumper_TextWriter {
 public:
  using Dumper_TextWriter::Dumper_TextWriter;
};

class Dumper_JSON_Writer : public Dumper_TextWriter {
 public:
  using Dumper_TextWriter::Dumper_TextWriter;
  void DoDump(smart_ptr<I_Dumpable>) override {}
  void LoadDump(smart_ptr<I_Dumpable>) override {}
};

}  // namespace tqr
