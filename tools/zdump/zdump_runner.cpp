#include "tools/zdump/zdump_runner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tools/console/console_output.h"
#include "tools/context/load_work_folder.h"
#include "tools/context/working_name.h"
#include "tools/options/option_spec.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace ZCLI {
namespace {

constexpr char kTool[] = "zdump";
constexpr uint32_t kSqlDumpKind = 1;
// Collect warnings (bit 0) and outputs (bit 2).
constexpr uint16_t kLoadResultOptions = 5;

using StringList = tqr::ArrayOfClasses<tqr::String>;

// The query-option lists of a dump, installed for the calling thread while
// the object lives, however the dump ends.
class StDumpLists {
 public:
  StDumpLists() : mWarnings(new StringList()), mOutputs(new StringList()) {
    tqr::InitQueryOptions(mWarnings, nullptr, mOutputs);
  }
  ~StDumpLists() { tqr::InitQueryOptions(nullptr, nullptr, nullptr); }
  StDumpLists(StDumpLists const&) = delete;
  StDumpLists& operator=(StDumpLists const&) = delete;

  tqr::smart_ptr<StringList> const& warnings() const { return mWarnings; }
  tqr::smart_ptr<StringList> const& outputs() const { return mOutputs; }

 private:
  tqr::smart_ptr<StringList> mWarnings;
  tqr::smart_ptr<StringList> mOutputs;
};

// A file that a dump writes, replaced only by a dump that completes: the
// dump is written under the file's own name into a work folder beside it
// and takes the file's place by a rename once it is whole and on the disk,
// so that however zdump ends (a failure, Ctrl-C, a kill, the machine going
// down) the file holds the old dump or the whole new one. A failure or a
// signal that ends zdump (Ctrl-C, a hang-up, a termination) removes the
// work folder; only a kill leaves it behind, the old file untouched.
class StReplacedOnSuccess {
 public:
  explicit StReplacedOnSuccess(std::string const& given);
  ~StReplacedOnSuccess();
  StReplacedOnSuccess(StReplacedOnSuccess const&) = delete;
  StReplacedOnSuccess& operator=(StReplacedOnSuccess const&) = delete;

  // Where the dump is to be written.
  std::string const& path() const { return mWritten; }
  // The dumps are whole: each takes its file's place (a null one is skipped).
  static void replaceAll(std::initializer_list<StReplacedOnSuccess*> files);

 private:
  // What the signal handler needs, in storage that it may read.
  struct Slot {
    char folder[4096];
    char work[4096];
    volatile sig_atomic_t active;
  };
  static Slot sSlots[2];
  static void onEndingSignal(int signal);
  static void removeWork(Slot& slot);
  // The new file on the disk with the old one's permissions; false when
  // there is nothing to replace it with.
  bool sync();

  Slot* mSlot = nullptr;
  std::string mTarget;
  std::string mWritten;
};

// The ending signals held back while it lives.
class StEndingSignalsHeld {
 public:
  StEndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &mSaved);
  }
  ~StEndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &mSaved, nullptr); }
  StEndingSignalsHeld(StEndingSignalsHeld const&) = delete;
  StEndingSignalsHeld& operator=(StEndingSignalsHeld const&) = delete;

  static constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

 private:
  sigset_t mSaved;
};

[[noreturn]] void throwSystemError(std::string const& what, std::string const& path) {
  throw std::system_error(errno, std::generic_category(), what + " '" + path + "'");
}

// The file on the disk before it takes a name; a failure names the file it
// was to become.
void syncFile(std::string const& path, std::string const& named) {
  int const file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0 || ::fsync(file) != 0) {
    int const failure = errno;
    if (file >= 0) ::close(file);
    errno = failure;
    throwSystemError("cannot write", named);
  }
  ::close(file);
}

StReplacedOnSuccess::Slot StReplacedOnSuccess::sSlots[2];

void StReplacedOnSuccess::removeWork(Slot& slot) {
  // Only calls that a signal handler may make.
  ::unlink(slot.work);
  ::rmdir(slot.folder);
  slot.active = 0;
}

void StReplacedOnSuccess::onEndingSignal(int signal) {
  // The signal stays blocked until the handler returns, and the interrupted
  // code may still read errno before it is delivered.
  int const interruptedErrno = errno;
  for (Slot& slot : sSlots)
    if (slot.active) removeWork(slot);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = interruptedErrno;
}

StReplacedOnSuccess::StReplacedOnSuccess(std::string const& given) : mWritten(given) {
  std::error_code error;
  // The dump is written through a link into the file it names: that file is the one to replace.
  std::string path = given;
  if (!path.empty() && std::filesystem::is_symlink(path, error)) {
    std::filesystem::path const target = std::filesystem::canonical(path, error);
    if (error) return;
    path = target.string();
  }
  std::string const name = std::filesystem::path(path).filename().string();
  if (path.empty() || name.empty() || 2 * path.size() + 32 >= sizeof(Slot::work) ||
      std::filesystem::is_directory(path, error))
    return;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) return;
  Slot* slot = nullptr;
  for (Slot& free : sSlots)
    if (!free.active) slot = &free;
  if (!slot) return;
  static bool const handlersInstalled = [] {
    for (int ending : StEndingSignalsHeld::kEndingSignals) ::signal(ending, onEndingSignal);
    return true;
  }();
  (void)handlersInstalled;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string const folder = path + ".zdump-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    std::string const work = folder + "/" + name;
    std::snprintf(slot->folder, sizeof slot->folder, "%s", folder.c_str());
    std::snprintf(slot->work, sizeof slot->work, "%s", work.c_str());
    // Marked before the folder is made: a signal that lands as it appears removes it too.
    slot->active = 1;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      mSlot = slot;
      mTarget = path;
      mWritten = work;
      return;
    }
    slot->active = 0;
    // A dump that cannot make its work folder writes the file where it stands.
    if (errno != EEXIST) return;
  }
}

bool StReplacedOnSuccess::sync() {
  if (!mSlot) return false;
  std::error_code error;
  // A dump that had nothing to write there (a data file no value went to)
  // leaves the old file in its place.
  if (!std::filesystem::exists(mWritten, error)) return false;
  // The new file gets the old one's permissions: a dump its owner made private stays private.
  std::filesystem::file_status const old = std::filesystem::status(mTarget, error);
  if (!error && std::filesystem::exists(old))
    std::filesystem::permissions(mWritten, old.permissions(), error);
  // On the disk before it takes the name: a crash after the rename finds it whole.
  syncFile(mWritten, mTarget);
  return true;
}

void StReplacedOnSuccess::replaceAll(std::initializer_list<StReplacedOnSuccess*> files) {
  // The ending signals wait, and the renames follow each other with nothing
  // between them: a dump and its data file are replaced both or neither
  // unless a kill or a crash falls between two renames.
  StEndingSignalsHeld held;
  std::vector<StReplacedOnSuccess*> synced;
  for (StReplacedOnSuccess* file : files)
    if (file && file->sync()) synced.push_back(file);
  for (StReplacedOnSuccess* file : synced)
    if (::rename(file->mWritten.c_str(), file->mTarget.c_str()) != 0)
      throwSystemError("cannot replace", file->mTarget);
  for (StReplacedOnSuccess* file : synced) {
    removeWork(*file->mSlot);
    file->mSlot = nullptr;
  }
}

StReplacedOnSuccess::~StReplacedOnSuccess() {
  if (mSlot) removeWork(*mSlot);
}

// A database that a load makes appears only whole: it is made and loaded
// in a work folder beside its place, under the names its files will bear,
// and its files take their places once it is loaded, closed and on the
// disk, the description file last, so that until it has its name there is
// no database there (the load's other files, should a kill leave some in
// place, are replaced by the next load). The description file takes its
// working name in place first, held open as a create holds the file it
// makes, so that a create of the database by another program (zcli) and the
// placing of these files never run together: a create under way stops the
// load, and one that comes later stops at that name or finds the database
// made. The work folder is locked while a load uses it: a load that finds
// it unlocked throws out what a killed one left there, and one that finds
// it locked stops. A load that fails throws
// the work folder out and leaves nothing in place. A killed load's folder
// goes too with the next create of the database, or a load into it once
// another program has made it.
class StLoadedAside {
 public:
  // Nothing is set aside for a path where something stands already, or
  // whose files would not keep their names in a work folder, or where no
  // work folder can be made: the load goes where the path says.
  explicit StLoadedAside(std::string const& database);
  ~StLoadedAside();
  StLoadedAside(StLoadedAside const&) = delete;
  StLoadedAside& operator=(StLoadedAside const&) = delete;

  bool active() const { return mLock >= 0; }
  // The database to make and load, in the work folder.
  std::string const& path() const { return mWorkFiles[0]; }
  // The loaded database, closed, takes its place.
  void putInPlace();

 private:
  void holdWorkingName();
  void throwOutWork();

  int mLock = -1;
  std::string mFolder;
  // Description, data, BLOB and index files, in the work folder and in place.
  std::vector<std::string> mWorkFiles, mFiles;
  std::string mJournal;
  std::vector<std::string> mPlaced;
  // The description file's working name in place, and the description
  // file, held open from the moment it has that name until it has its own.
  std::string mWorking;
  tqr::smart_ptr<tqr::I_File> mHeld;
  bool mHoldsWorkingName = false;
};

std::vector<std::string> databaseFilesOf(std::string const& database) {
  tqr::String names[4];
  tqr::MakeDbFileNames(tqr::String(database.c_str(), -1, "UTF-8"), &names[0], &names[1], &names[2], &names[3],
                       nullptr);
  std::vector<std::string> files;
  for (tqr::String const& name : names) {
    char const* bytes = name.getBufferUtf8();
    files.push_back(bytes ? bytes : "");
  }
  return files;
}

// A rename is on the disk once the folder that holds the name is.
void syncFolderOf(std::string const& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwSystemError("cannot open", folder);
  int const synced = ::fsync(fd);
  int const failure = errno;
  ::close(fd);
  // A file system that cannot sync a folder (EINVAL) writes its names at once.
  errno = failure;
  if (synced != 0 && failure != EINVAL) throwSystemError("cannot write", folder);
}

StLoadedAside::StLoadedAside(std::string const& database) {
  std::error_code error;
  std::vector<std::string> const files = databaseFilesOf(database);
  if (files[0].empty() || std::filesystem::exists(std::filesystem::symlink_status(files[0], error))) return;
  std::filesystem::path const place = std::filesystem::path(files[0]);
  std::string const folder = loadWorkFolderOf(files[0]);
  std::vector<std::string> const work =
      databaseFilesOf((std::filesystem::path(folder) / place.filename()).string());
  for (size_t slot = 0; slot < files.size(); ++slot) {
    std::filesystem::path const own(files[slot]), worked(work[slot]);
    if (own.filename() != worked.filename() || own.parent_path() != place.parent_path() ||
        worked.parent_path() != std::filesystem::path(folder))
      return;
  }
  // Where no folder can be made (a folder of the path missing, no right to
  // write there), the load goes where the path says, to fail as its create
  // does and with the create's own message.
  mLock = lockLoadWorkFolder(folder, database, true, true);
  if (mLock < 0) return;
  mFolder = folder;
  mFiles = files;
  mWorkFiles = work;
  mJournal = tqr::JournalPathOf(files[0]);
  mWorking = files[0] + tqr::DbStorage::kWorkingNameEnding;
  // What a killed load left.
  std::vector<std::filesystem::path> left;
  for (auto const& entry : std::filesystem::directory_iterator(mFolder)) left.push_back(entry.path());
  for (std::filesystem::path const& entry : left) std::filesystem::remove_all(entry);
}

// Gives `from` the name `to` unless a file has that name: false, with errno
// EEXIST, when one has.
bool renameUnlessNamed(std::string const& from, std::string const& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a second name, which a name taken
  // refuses; the first goes with the work folder.
  return ::link(from.c_str(), to.c_str()) == 0;
}

void StLoadedAside::holdWorkingName() {
  syncFile(mWorkFiles[0], mFiles[0]);
  mHeld = tqr::smart_ptr<tqr::I_File>(tqr::CreateFile(mWorkFiles[0].c_str()));
  mHeld->Open();
  for (int attempt = 0;; ++attempt) {
    if (renameUnlessNamed(mWorkFiles[0], mWorking)) break;
    if (errno != EEXIST) throwSystemError("cannot place", mFiles[0]);
    // A folder, a link or a file this user may not throw out is no create's.
    if (std::string const reason = foreignWorkingEntry(mWorking); !reason.empty())
      throw std::runtime_error(inTheWayMessage(mFiles[0], mWorking, reason));
    // What a killed create or load left there goes; a create under way holds it.
    tqr::smart_ptr<tqr::I_File> const found(tqr::CreateFile(mWorking.c_str()));
    auto* file = dynamic_cast<tqr::File*>(found.get());
    if (!file || !file->ThrowOutUnlessHeld() || attempt == 10)
      throw std::runtime_error("'" + mFiles[0] + "' is being made by another program");
  }
  mHoldsWorkingName = true;
}

void StLoadedAside::putInPlace() {
  if (!active()) return;
  if (!std::filesystem::exists(mWorkFiles[0]))
    throw std::runtime_error("the loaded database has no file '" + mWorkFiles[0] + "'");
  holdWorkingName();
  std::error_code error;
  // A database made there while this one loaded is not replaced.
  if (std::filesystem::exists(std::filesystem::symlink_status(mFiles[0], error)))
    throw std::runtime_error("'" + mFiles[0] + "' was made while the dump loaded into a new database");
  // A journal without its description belongs to no database; the next
  // open would play it into the new files.
  if (::unlink(mJournal.c_str()) != 0 && errno != ENOENT) throwSystemError("cannot remove", mJournal);
  auto place = [this](size_t slot) {
    if (!std::filesystem::exists(mWorkFiles[slot])) return;
    syncFile(mWorkFiles[slot], mFiles[slot]);
    if (::rename(mWorkFiles[slot].c_str(), mFiles[slot].c_str()) != 0)
      throwSystemError("cannot place", mFiles[slot]);
    mPlaced.push_back(mFiles[slot]);
  };
  for (size_t slot = 1; slot < mFiles.size(); ++slot) place(slot);
  // The others' names are on the disk before the description file's.
  syncFolderOf(mFiles[0]);
  if (::rename(mWorking.c_str(), mFiles[0].c_str()) != 0) throwSystemError("cannot place", mFiles[0]);
  mHoldsWorkingName = false;
  mPlaced.clear();
  mHeld->Close();
  mHeld = nullptr;
  throwOutWork();
  syncFolderOf(mFiles[0]);
}

void StLoadedAside::throwOutWork() {
  std::error_code error;
  std::filesystem::remove_all(mFolder, error);
  ::close(mLock);
  mLock = -1;
}

StLoadedAside::~StLoadedAside() {
  if (!active()) return;
  // Files placed without their description are of no database; they go too.
  for (std::string const& placed : mPlaced) ::unlink(placed.c_str());
  if (mHoldsWorkingName) ::unlink(mWorking.c_str());
  mHeld = nullptr;
  throwOutWork();
}

// A database file that its permissions keep from being written is opened
// for reading, as one another process holds is: named as read-only, not as
// held.
void refuseReadOnlyFiles(std::string const& database) {
  for (std::string const& file : databaseFilesOf(database)) {
    struct stat found;
    if (file.empty() || ::stat(file.c_str(), &found) != 0) continue;
    if ((found.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0)
      throw tqr::xOSFileError(tqr::ERR_OS_FILE_READ_ONLY, file.c_str());
  }
}

// Two paths that are, or would be, one file.
bool sameFile(std::string const& one, std::string const& two) {
  std::error_code error;
  if (std::filesystem::equivalent(one, two, error)) return true;
  std::filesystem::path const a =
      std::filesystem::weakly_canonical(std::filesystem::absolute(one, error), error);
  std::filesystem::path const b =
      std::filesystem::weakly_canonical(std::filesystem::absolute(two, error), error);
  return !error && a == b;
}

// The dump file and, for an extended dump, the data file.
std::vector<std::string> dumpFiles(ZCLI_Args& args) {
  std::vector<std::string> files = {args.get("dump")};
  if (args.get("format") == "sql-external") files.push_back(args.get("data-file"));
  return files;
}

// The writer and the loader work on files they can seek in and measure: a
// pipe read as a dump gave an empty load that answered 0. Why one of the
// paths, which exist, names no plain file (also through a link), or empty.
std::string notPlainFiles(std::vector<std::string> const& paths) {
  for (std::string const& path : paths) {
    std::error_code error;
    std::filesystem::file_status const found = std::filesystem::status(path, error);
    if (std::filesystem::exists(found) && !std::filesystem::is_regular_file(found))
      return "'" + path + "' is not a regular file";
  }
  return {};
}

// A load from a dump that is not there would still make the database it was
// to fill and leave it behind empty. The data file may be missing: an
// extended dump with nothing to put there writes none. Why the dump is
// missing, or empty.
std::string missingDump(ZCLI_Args& args) {
  std::string const dump = args.get("dump");
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(dump, error))) return "'" + dump + "' does not exist";
  return {};
}

// Why one of the paths names a file of the database, or empty. The journal
// counts: it is made when the database opens and removed when it closes, so
// a dump written there was lost while zdump answered 0, and a dump loaded
// from there was taken for a journal and removed.
std::string databaseFileAmong(ZCLI_Args& args, std::vector<std::string> const& paths) {
  std::string const database = args.get("database");
  tqr::String names[4];
  tqr::MakeDbFileNames(tqr::String(database.c_str(), -1, "UTF-8"), &names[0], &names[1], &names[2], &names[3],
                       nullptr);
  std::vector<std::string> files;
  for (tqr::String const& name : names)
    if (!name.isEmpty()) files.push_back(name.getBufferUtf8());
  if (!files.empty()) files.push_back(tqr::JournalPathOf(files.front()));
  for (std::string const& path : paths)
    for (std::string const& file : files)
      if (sameFile(path, file)) return "'" + path + "' is a file of the database '" + database + "'";
  return {};
}

// A dump written over one of the database's own files, or a data file that
// is the dump, would destroy what it was to save; and the writer makes its
// file afresh, removing what stands at the path first, so a device, a pipe
// or a folder named there (also through a link: /dev/stdout, /dev/null)
// would be removed and replaced by a plain file. Why the dump cannot be
// written, or empty.
std::string forbiddenTarget(ZCLI_Args& args) {
  std::vector<std::string> targets = dumpFiles(args);
  if (std::string const reason = notPlainFiles(targets); !reason.empty()) return reason;
  if (std::string const reason = databaseFileAmong(args, targets); !reason.empty()) return reason;
  if (targets.size() == 2 && sameFile(targets[0], targets[1]))
    return "options '--dump' and '--data-file' name the same file '" + targets[1] + "'";
  return {};
}

std::string utf8(tqr::String const& text) {
  char const* bytes = text.getBufferUtf8();
  return bytes ? std::string(bytes) : std::string();
}

// Each entry with the prefix and a line feed, standard error or output,
// flushed once at the end.
void printList(tqr::smart_ptr<StringList> const& list, char const* prefix, bool toError) {
  if (!list) return;
  for (uint32_t i = 1; i <= list->get_Count(); ++i) {
    std::string line = prefix + utf8(list->get_ItemAt(i)) + "\n";
    toError ? writeErr(line) : writeOut(line);
  }
  toError ? flushErr() : flushOut();
}

tqr::smart_ptr<tqr::I_Location> diskLocation(std::string const& path) {
  return tqr::smart_ptr<tqr::I_Location>(tqr::CreateDiskLocation(path.c_str()));
}

ZCLI_DumpOperations faceOperations() {
  ZCLI_DumpOperations operations;
  operations.dump = [](tqr::I_Database& database, tqr::smart_ptr<tqr::I_Location> dump, uint32_t kind,
                       uint32_t content, bool formatFlag, bool flag, char const* encoding) {
    database.Dump(std::move(dump), kind, content, formatFlag, flag, encoding);
  };
  operations.loadDump = [](tqr::I_Database& database, uint16_t options, tqr::smart_ptr<tqr::I_Location> dump,
                           tqr::smart_ptr<tqr::I_Location> location, bool flag, char const* encoding) {
    return database.LoadDump(options, std::move(dump), std::move(location), flag, encoding);
  };
  operations.dumpEx = [](tqr::zsql::I_SqlDatabase& database, tqr::smart_ptr<tqr::I_Location> dump,
                         tqr::smart_ptr<tqr::I_Location> data, uint32_t inlineMaximum,
                         bool externalizeStrings, char const* encoding) {
    database.DumpEx(std::move(dump), std::move(data), inlineMaximum, externalizeStrings, encoding);
  };
  operations.loadDumpEx = [](tqr::zsql::I_SqlDatabase& database, uint16_t options,
                             tqr::smart_ptr<tqr::I_Location> dump, tqr::smart_ptr<tqr::I_Location> data,
                             tqr::smart_ptr<tqr::I_Location> location, char const* encoding) {
    return database.LoadDumpEx(options, std::move(dump), std::move(data), std::move(location), encoding);
  };
  return operations;
}

}  // namespace

ZCLI_DumpOperations& dumpOperations() {
  static ZCLI_DumpOperations operations = faceOperations();
  return operations;
}

uint32_t dumpContentCode(std::string const& content) {
  if (content == "structure") return 1;
  if (content == "records") return 3;
  return 2;
}

int ZCLI_ZdumpRunner::run(ZCLI_Args& args) {
  std::string engine = args.get("engine");
  if (engine != kNativeEngineName) {
    printError(kTool, "engine '" + engine + "' is not supported");
    return 1;
  }
  try {
    return ZCLI_CommonRunner::runWithContext(
        args, [&](ZCLI_CommonRunContext& context) { return dumpStep(context, args); });
  } catch (...) {
    printCurrentException(kTool);
    return 1;
  }
}

int ZCLI_ZdumpRunner::dumpStep(ZCLI_CommonRunContext& context, ZCLI_Args& args) {
  // The client library's factory of remote SQL databases is not part of this build.
  tqr::smart_ptr<tqr::zsql::I_SqlDatabase> sql =
      context.connection ? nullptr : tqr::zsql::CreateLocalSQLDatabase(tqr::kStorage_Default, false);
  if (!sql) {
    printError(kTool, "failed to create SQL database object");
    return 1;
  }
  tqr::smart_ptr<tqr::I_Database> base = sql->get_BaseDatabase();
  if (!base) {
    printError(kTool, "failed to access base database object");
    return 1;
  }
  std::string action = args.get("action");
  if (action == "create") return createStep(context, args, *sql, *base);
  if (action == "load") return loadStep(context, args, *sql, *base);
  return 1;
}

int ZCLI_ZdumpRunner::createStep(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                 tqr::zsql::I_SqlDatabase& sql, tqr::I_Database& base) {
  std::string format = args.get("format");
  std::string encoding = args.get("encoding");
  if (!context.connection) {
    if (std::string const reason = forbiddenTarget(args); !reason.empty()) {
      printError(kTool, reason);
      return 1;
    }
  }
  ZCLI_CommonRunner::openZarquineDatabase(context, args, base);
  StDumpLists lists;
  StReplacedOnSuccess dumpFile(args.get("dump"));
  tqr::smart_ptr<tqr::I_Location> dump = diskLocation(dumpFile.path());
  std::optional<StReplacedOnSuccess> dataFile;
  if (format == "sql-external") {
    dataFile.emplace(args.get("data-file"));
    tqr::smart_ptr<tqr::I_Location> data = diskLocation(dataFile->path());
    bool externalize = args.getBool("externalize-strings");
    std::string inlineText = args.get("inline-max-bytes");
    uint32_t inlineMaximum =
        inlineText.empty() ? 0 : static_cast<uint32_t>(std::strtoul(inlineText.c_str(), nullptr, 10));
    dumpOperations().dumpEx(sql, dump, data, inlineMaximum, externalize, encoding.c_str());
  } else {
    dumpOperations().dump(base, dump, kSqlDumpKind, dumpContentCode(args.get("content")), true, false,
                          encoding.c_str());
  }
  StReplacedOnSuccess::replaceAll({dataFile ? &*dataFile : nullptr, &dumpFile});
  base.Close();
  printList(lists.warnings(), "zdump: ", true);
  printList(lists.outputs(), "", false);
  return 0;
}

int ZCLI_ZdumpRunner::loadStep(ZCLI_CommonRunContext& context, ZCLI_Args& args, tqr::zsql::I_SqlDatabase& sql,
                               tqr::I_Database& base) {
  std::string format = args.get("format");
  tqr::smart_ptr<tqr::I_Location> dump = diskLocation(args.get("dump"));
  std::string encoding = args.get("encoding");
  if (!context.connection) {
    std::vector<std::string> const sources = dumpFiles(args);
    std::error_code error;
    bool const databaseMade = !std::filesystem::exists(std::filesystem::status(args.get("database"), error));
    std::string reason = databaseMade ? missingDump(args) : std::string();
    if (reason.empty()) reason = notPlainFiles(sources);
    if (reason.empty()) reason = databaseFileAmong(args, sources);
    if (!reason.empty()) {
      printError(kTool, reason);
      return 1;
    }
  }
  // A database the load makes is made aside and put in place once whole.
  std::optional<StLoadedAside> aside;
  ZCLI_CommonRunContext made = context;
  if (!context.connection) {
    aside.emplace(args.get("database"));
    if (aside->active())
      made.location = tqr::smart_ptr<tqr::I_Disk_Location>(tqr::CreateDiskLocation(aside->path().c_str()));
    else
      throwOutLeftLoadWork(databaseFilesOf(args.get("database"))[0], args.get("database"), false);
  }
  ZCLI_CommonRunner::openOrCreateZarquineDatabase(made, args, base, true);
  if (!context.connection && base.get_IsReadOnly()) refuseReadOnlyFiles(args.get("database"));
  // An open beside another process that holds the files reads them only:
  // every statement of the dump would be refused in turn. Made writable
  // before anything runs, the database names the file held, or is written
  // once that process has gone.
  if (base.get_IsReadOnly()) base.put_IsReadOnly(false);
  tqr::smart_ptr<tqr::I_Location> location(made.location);
  tqr::smart_ptr<tqr::DumpResult> result;
  if (format == "sql-external") {
    tqr::smart_ptr<tqr::I_Location> data = diskLocation(args.get("data-file"));
    result = dumpOperations().loadDumpEx(sql, kLoadResultOptions, dump, data, location, encoding.c_str());
  } else {
    result = dumpOperations().loadDump(base, kLoadResultOptions, dump, location, true, encoding.c_str());
  }
  auto printResult = [&result] {
    printList(result->get_Warnings(), "zdump: ", true);
    printList(result->get_Outputs(), "", false);
  };
  try {
    if (tqr::smart_ptr<tqr::I_Database> again = sql.get_BaseDatabase()) again->Close();
  } catch (...) {
    // The errors of the dump's commands come before the close's, which ends the run.
    if (result) printResult();
    throw;
  }
  if (aside) aside->putInPlace();
  // A load that answers nothing cannot show that its commands ran.
  if (!result) {
    printError(kTool, "the load of the dump gave no result");
    return 1;
  }
  printResult();
  return result->get_FailedCount() != 0 ? 1 : 0;
}

}  // namespace ZCLI
