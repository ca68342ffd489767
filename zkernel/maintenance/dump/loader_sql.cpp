#include "zkernel/maintenance/dump/loader_sql.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/maintenance/dump/dump_encoding.h"
#include "zkernel/maintenance/exchange/text_encoding.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/hashes/utf8_bytes.h"

namespace tqr::zsql {
namespace {

// A failure of the load itself, not of one statement: the message stands
// where a statement's failure gives its text and " :: " before the message,
// so that no empty part shows.
void WarnLoadFailure(String const& message) {
  if (gWarningsMode.Get() != 0)
    LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", message.c_str());
}

}  // namespace

Loader_SQL::Loader_SQL(smart_ptr<I_Location> dump, smart_ptr<I_Location> dataFile,
                       smart_ptr<I_SqlDatabaseEx> database, String encoding)
    : mLocation(std::move(dump)),
      mDataFile(std::move(dataFile)),
      mDatabase(std::move(database)),
      mEncoding(std::move(encoding)),
      mSavedZeroPointers(gOnChangeTypeZeroedObjectPtr) {
  gOnChangeTypeZeroedObjectPtr = false;
}

Loader_SQL::~Loader_SQL() {
  gOnChangeTypeZeroedObjectPtr = mSavedZeroPointers;
  if (mFile && mFile->get_IsOpen()) try {
      mFile->Close();
    } catch (...) {
      // Reading only: closing loses nothing.
    }
}

INTERFACE_ITEM const* Loader_SQL::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Unknown, 0}, {0, 0}};
  return table;
}

void Loader_SQL::Open() {
  if (mFile && mFile->get_IsOpen()) mFile->Close();
  if (!mLocation) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
  mFile = smart_ptr<I_File>(CreateFile(mLocation));
  mFile->Open();
  mFileLength = mFile->get_Length();
  // Seven bytes: the closed UTF-7 signature and two more tell it from the
  // older, open one.
  unsigned char first[7] = {};
  uint32_t const got = mFile->Read(first, 0, mFileLength < 7 ? static_cast<uint32_t>(mFileLength) : 7);
  mDecoder = std::make_unique<TextDecoder>(DumpConverterName(mEncoding));
  mFilePosition = mDecoder->TakeSignature(first, got);
  // Dumps of before wrote +/v8 with the "-- " of their first line straight
  // after it; read closed, that would lose a dash. No text of statements
  // begins with a lone '-', so +/v8-- followed by another character is that
  // older form.
  if (mFilePosition == 5 && std::memcmp(first, "+/v8-", 5) == 0 && got == 7 && first[5] == '-' &&
      first[6] != '-')
    mFilePosition = 4;
}

void Loader_SQL::ReadChunk(bool keep) {
  // The window's rest is moved, not copied, and the chunk is read, decoded
  // and turned back into UTF-8 a slice at a time, straight onto it: a chunk
  // grown to hold a long statement was held whole in five forms at once.
  constexpr uint32_t kSlice = 1u << 20;
  std::string window;
  bool const keeps = keep && mPosition != std::string::npos && mPosition < mWindow.size();
  Pass(std::string_view(mWindow).substr(0, keeps ? mPosition : mWindow.size()));
  if (keeps) {
    mWindow.erase(0, mPosition);
    window = std::move(mWindow);
  }
  // What the window held before is done with: its room goes before the
  // next chunk's comes.
  mWindow = std::string();
  if (mFilePosition >= mFileLength && mPending.empty() && mCarry.empty()) {
    if (keep && !mTerminated) {
      mTerminated = true;
      mWindow = std::move(window);
      mWindow += "\n;";
      mPosition = 0;
    } else {
      mPosition = std::string::npos;
    }
    return;
  }
  size_t const kept = window.size();
  window += mCarry;
  mCarry.clear();
  if (mFilePosition < mFileLength || !mPending.empty()) {
    uint64_t const left = mFileLength - mFilePosition;
    uint32_t const count = static_cast<uint32_t>(left < mChunk ? left : mChunk);
    std::u16string units;
    for (uint32_t done = 0;;) {
      uint32_t const step = std::min(count - done, kSlice);
      size_t const had = mPending.size();
      mPending.resize(had + step);
      uint32_t const got = step == 0 ? 0 : mFile->Read(mPending.data() + had, mFilePosition, step);
      mPending.resize(had + got);
      mFilePosition += got;
      done += got;
      bool const last = mFilePosition >= mFileLength || got == 0;
      if (got == 0) mFilePosition = mFileLength;
      units.clear();
      if (std::optional<size_t> const bad = mDecoder->Decode(mPending, last, units))
        throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET);
      if (last) mPending.clear();
      window += Utf16ToUtf8Bytes(units.data(), units.size());
      if (last || done >= count) break;
    }
  }
  if (mFilePosition < mFileLength || !mPending.empty()) {
    size_t const lineEnd = window.rfind('\n');
    if (lineEnd != std::string::npos && lineEnd >= kept && lineEnd + 1 < window.size()) {
      mCarry = window.substr(lineEnd + 1);
      window.resize(lineEnd + 1);
    }
  }
  mWindow = std::move(window);
  mPosition = 0;
}

void Loader_SQL::Pass(std::string_view text) {
  if (text.empty()) return;
  size_t i = mAfterCr && text[0] == '\n' ? 1 : 0;
  for (; i < text.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++mLine;
      mColumn = 1;
    } else if ((c & 0xC0) != 0x80) {
      // A four-byte sequence is two UTF-16 units, as the parser counts.
      mColumn += c >= 0xF0 ? 2 : 1;
    }
  }
  mAfterCr = text.back() == '\r';
}

void Loader_SQL::Loop() {
  StSqlParserLease parser;
  parser->put_DoAllCommands(false);
  try {
    ReadChunk(false);
    while (mPosition != std::string::npos) {
      char const* const start = mWindow.data();
      char const* const stop = start + mWindow.size();
      // A CR LF parted between windows: the parser counts the LF's line.
      uint32_t const line = mAfterCr && !mWindow.empty() && mWindow[0] == '\n' ? mLine - 1 : mLine;
      try {
        char const* const next = parser->SqlExecuteDumpCommand(
            mDatabase.get(), start + mPosition, stop, static_cast<unsigned>(mPosition), mDataFile, mExecuted,
            &mFailed, line, mColumn, mTerminated);
        if (!next)
          ReadChunk(true);
        else if (next >= stop)
          ReadChunk(false);
        else
          mPosition = static_cast<size_t>(next - start);
      } catch (xException const& error) {
        if (mTerminated) {
          // The window holds the rest of the file and this statement still
          // does not parse: nothing after it loads, which the caller must
          // learn as a failure.
          ++mFailed;
          if (!mFailure) mFailure = std::current_exception();
          WarnLoadFailure(error.get_ErrorString());
          break;
        }
        // A statement the window cuts short, or one that does not parse:
        // read on with a larger window until the file's end decides.
        if (mPosition == 0) mChunk *= 2;
        ReadChunk(true);
      }
    }
  } catch (...) {
    parser->put_DoAllCommands(true);
    throw;
  }
  parser->put_DoAllCommands(true);
}

uint32_t Loader_SQL::Run() {
  try {
    Open();
    Loop();
  } catch (std::exception const& error) {
    ++mFailed;
    if (!mFailure) mFailure = std::current_exception();
    auto const* own = dynamic_cast<xException const*>(&error);
    WarnLoadFailure(own ? own->get_ErrorString() : String(u"UNKNOWN ERROR"));
  }
  mDecoder.reset();
  if (mFile && mFile->get_IsOpen()) mFile->Close();
  if (gWarningsMode.Get() != 0 && mFailed != 0) {
    String text;
    text.addUInt(mFailed);
    text += u" errors.";
    LogWarning("Load SQL Dump finished with: ", text.c_str());
  }
  return mExecuted;
}

}  // namespace tqr::zsql
