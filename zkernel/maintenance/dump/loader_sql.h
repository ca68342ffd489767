// Loads an SQL dump (dumper_sql.h writes one; any text of statements does)
// into an SQL database, one statement at a time.
//
// The file is read in chunks of 4096 bytes, decoded (a Unicode signature in
// its first bytes names the encoding, else the given name does, as
// dump_encoding.h reads it) and kept as UTF-8 in a window that the parser's
// dump entry runs from: each call parses and runs the first statement ahead
// and answers where it ends. Before the file's end a window ends at a line
// end where the chunk has one, the rest of the line going ahead of the next
// chunk: a line comment cut at the window's end would otherwise leave its
// rest as text to parse. A statement that fails while it runs is logged
// by that entry and skipped, counted neither as executed nor as failed. A
// statement that does not parse is taken for one the window cuts short: the
// window keeps it at its start and doubles until it holds the rest of the
// file, with LF ";" added once at the end (so a last statement without its
// ";" still runs); when it still does not parse the load ends there, the
// statements before it run, and it is logged and counted as failed, so the
// caller learns that the rest of the dump did not load. A failure outside the parser (reading,
// decoding) is logged, counted as failed and ends the load.
//
// While a loader exists, changing a field's type does not zero object
// pointers (the dump's own order of statements would lose them).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "zkernel/catalog/tasks/kernel_task.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class TextDecoder;
}

namespace tqr::zsql {

class I_SqlDatabaseEx;

class Loader_SQL final : public UnknownImpl<I_Unknown> {
 public:
  static constexpr uint32_t kFirstChunk = 4096;

  Loader_SQL(smart_ptr<I_Location> dump, smart_ptr<I_Location> dataFile, smart_ptr<I_SqlDatabaseEx> database,
             String encoding);
  ~Loader_SQL() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Loads the whole file; the number of statements that ran.
  uint32_t Run();
  uint32_t get_ExecutedCount() const { return mExecuted; }
  uint32_t get_FailedCount() const { return mFailed; }
  // The first failure that ended the load; null when none did.
  std::exception_ptr get_Failure() const { return mFailure; }

 private:
  void Open();
  // Fresh: the window takes the next chunk alone; keep: the text from the
  // current position on moves to the window's start first.
  void ReadChunk(bool keep);
  // Moves the window's place in the file over text leaving the window.
  void Pass(std::string_view text);
  void Loop();

  smart_ptr<I_Location> mLocation;
  smart_ptr<I_Location> mDataFile;
  smart_ptr<I_SqlDatabaseEx> mDatabase;
  String mEncoding;
  smart_ptr<I_File> mFile;
  uint64_t mFileLength = 0;
  uint64_t mFilePosition = 0;
  std::unique_ptr<TextDecoder> mDecoder;
  std::string mPending;
  // Decoded text after the last line end of the chunk, ahead of the next.
  std::string mCarry;
  uint32_t mChunk = kFirstChunk;
  std::string mWindow;
  // Offset of the next statement in the window; npos when the load is done.
  size_t mPosition = 0;
  // Where the window's first byte stands in the file, so that a statement
  // that does not parse is named by its place there: the line, the column
  // in UTF-16 units (both from 1), and whether the text before ended with a
  // CR whose LF opens the window.
  uint32_t mLine = 1;
  uint32_t mColumn = 1;
  bool mAfterCr = false;
  uint32_t mExecuted = 0;
  uint32_t mFailed = 0;
  std::exception_ptr mFailure;
  bool mTerminated = false;
  bool mSavedZeroPointers;
};

class Task_SqlLoader final : public Task {
 public:
  explicit Task_SqlLoader(smart_ptr<Loader_SQL> loader) : Task(String(u"SQL Loader")), mLoader(loader) {}
  double get_Completion() const override { return 1.0; }
  void Run() override { mLoader->Run(); }

 private:
  smart_ptr<Loader_SQL> mLoader;
};

}  // namespace tqr::zsql
