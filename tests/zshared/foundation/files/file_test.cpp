#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/files/file_win.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

smart_ptr<I_File> FileAt(const std::string& nativePath) {
  String path(nativePath.c_str());
  return smart_ptr<I_File>(CreateFile(path.c_str()));
}

template <class Body>
uint32_t ErrorCodeOf(Body body) {
  try {
    body();
  } catch (const xException& e) {
    return e.get_ErrorCode();
  }
  return 0;
}

TEST(FileWin, WrittenBytesReadBackAfterReopening) {
  TempFolder dir;
  smart_ptr<I_File> file = FileAt(dir / "a.bin");
  file->Create();
  EXPECT_TRUE(file->get_IsOpen());
  EXPECT_EQ(file->Write("hello", 0, 5), 5u);
  EXPECT_EQ(file->Write("!", 5, 1), 1u);
  file->Flush();
  file->Close();
  EXPECT_FALSE(file->get_IsOpen());

  file->Open();
  EXPECT_EQ(file->get_Length(), 6u);
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, 0, sizeof buffer), 6u);  // short at the end
  EXPECT_STREQ(buffer, "hello!");
  file->Close();
  std::vector<unsigned char> onDisk = ReadBytes(dir / "a.bin");
  EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), "hello!");
}

TEST(FileWin, WritingPastTheEndExtendsWithZeros) {
  TempFolder dir;
  smart_ptr<I_File> file = FileAt(dir / "b.bin");
  file->Create();
  file->Write("xy", 10000, 2);
  EXPECT_EQ(file->get_Length(), 10002u);
  EXPECT_EQ(ReadBytes(dir / "b.bin").size(), 10002u) << "the disk holds the gap and the bytes";
  file->Write("z", 12000, 1);
  EXPECT_EQ(file->get_Length(), 12001u);
  file->Write("", 20000, 0);  // an empty write still reaches its position
  EXPECT_EQ(file->get_Length(), 20000u);
  char gap[4] = {1, 1, 1, 1};
  file->Read(gap, 9998, 4);
  EXPECT_EQ(gap[0], 0);
  EXPECT_EQ(gap[2], 'x');
  file->put_Length(5);
  EXPECT_EQ(file->get_Length(), 5u);
  file->Close();
  EXPECT_EQ(ReadBytes(dir / "b.bin").size(), 5u);
}

TEST(FileWin, ReservedZerosLengthenTheFileAndTakeTheirSpace) {
  TempFolder dir;
  smart_ptr<I_File> held = FileAt(dir / "r.bin");
  auto& file = dynamic_cast<FileWin&>(*held);
  file.Create();
  file.Write("ab", 0, 2);
  uint64_t const length = 3 * 4096 + 5;
  if (!file.ReserveZeros(length)) {
    EXPECT_EQ(file.get_Length(), 2u) << "a file system without the way keeps the file as it was";
    GTEST_SKIP() << "the file system takes no space ahead";
  }
  EXPECT_EQ(file.get_Length(), length);
  EXPECT_TRUE(file.ReserveZeros(4096)) << "a file long enough already";
  EXPECT_EQ(file.get_Length(), length);
  // A write after the reserved zeros lies past them, not over them.
  file.Write("z", length, 1);
  file.Flush();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "r.bin").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), length + 1);
  EXPECT_GE(static_cast<uint64_t>(st.st_blocks) * 512, 3 * 4096u) << "the space is taken, not left a hole";
  file.Close();
  std::vector<unsigned char> const bytes = ReadBytes(dir / "r.bin");
  ASSERT_EQ(bytes.size(), length + 1);
  EXPECT_EQ(bytes[0], 'a');
  EXPECT_EQ(bytes[1], 'b');
  EXPECT_EQ(std::count(bytes.begin() + 2, bytes.end() - 1, 0), static_cast<std::ptrdiff_t>(length - 2));
  EXPECT_EQ(bytes.back(), 'z');
  EXPECT_FALSE(file.ReserveZeros(2 * length)) << "a closed file";
}

TEST(FileWin, CreateEmptiesAnExistingFileButNotOneHeldElsewhere) {
  TempFolder dir;
  WriteBytes(dir / "c.bin", "old contents");
  smart_ptr<I_File> file = FileAt(dir / "c.bin");
  file->Create();
  EXPECT_EQ(file->get_Length(), 0u);
  file->Close();
  EXPECT_TRUE(ReadBytes(dir / "c.bin").empty());

  smart_ptr<I_File> holder = FileAt(dir / "c.bin");
  holder->Open();
  EXPECT_TRUE(file->get_IsOpenExternally());
  EXPECT_FALSE(holder->get_IsOpenExternally());
  EXPECT_EQ(ErrorCodeOf([&] { file->Create(); }), ERR_OS_FILE_BUSY);
  holder->Close();
  EXPECT_FALSE(file->get_IsOpenExternally());
}

// A link left under the name, pointing nowhere, is not followed: the create
// fails and no file appears where it points.
TEST(FileWin, CreateFollowsNoLinkStandingUnderTheName) {
  TempFolder dir;
  ASSERT_EQ(::symlink((dir / "target.bin").c_str(), (dir / "c.bin").c_str()), 0);
  smart_ptr<I_File> file = FileAt(dir / "c.bin");
  EXPECT_NE(ErrorCodeOf([&] { file->Create(); }), 0u);
  EXPECT_FALSE(file->get_IsOpen());
  struct stat st {};
  EXPECT_NE(::stat((dir / "target.bin").c_str(), &st), 0);
}

// The text of the error an open fails with, its code first.
std::string OpenFailure(I_File& file) {
  try {
    file.Open();
  } catch (const xException& e) {
    return std::to_string(e.get_ErrorCode()) + " " + e.get_Param(1).getBufferUtf8();
  }
  file.Close();
  return "opened";
}

// A writer has the file to itself: beside it an open, asked to read or
// meeting the writer's lock, fails as a file in use and names it.
TEST(FileWin, NoOpenBesideAWriter) {
  TempFolder dir;
  WriteBytes(dir / "d.bin", "data");
  smart_ptr<I_File> writer = FileAt(dir / "d.bin");
  writer->Open();
  ASSERT_FALSE(writer->get_IsReadOnly());
  std::string const busy = std::to_string(ERR_OS_FILE_BUSY) + " " + (dir / "d.bin");
  for (bool const readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "asked to read" : "asked to write");
    smart_ptr<I_File> second = FileAt(dir / "d.bin");
    second->put_IsReadOnly(readOnly);
    EXPECT_EQ(OpenFailure(*second), busy);
    EXPECT_FALSE(second->get_IsOpen());
  }
  smart_ptr<I_File> const probed = FileAt(dir / "d.bin");
  auto const* probe = dynamic_cast<FileWin const*>(probed.get());
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->get_IsHeldForWriting());
  writer->Close();
  EXPECT_FALSE(probe->get_IsHeldForWriting());
  smart_ptr<I_File> after = FileAt(dir / "d.bin");
  after->put_IsReadOnly(true);
  EXPECT_EQ(OpenFailure(*after), "opened") << "the writer gone, the file reads";
}

// Readers share the file and keep a writer out: its open falls back to
// reading, its writes are refused, and the file is in use to a create.
TEST(FileWin, AWriterBesideAReaderOnlyReads) {
  TempFolder dir;
  WriteBytes(dir / "r.bin", "data");
  smart_ptr<I_File> reader = FileAt(dir / "r.bin"), writer = FileAt(dir / "r.bin"),
                    other = FileAt(dir / "r.bin");
  reader->put_IsReadOnly(true);
  reader->Open();
  writer->Open();
  EXPECT_TRUE(writer->get_IsReadOnly());
  EXPECT_EQ(ErrorCodeOf([&] { writer->Write("D", 0, 1); }), ERR_OS_FILE_READ_ONLY);
  auto const* held = dynamic_cast<FileWin const*>(other.get());
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->get_IsHeldForWriting());
  other->put_IsReadOnly(true);
  other->Open();
  EXPECT_TRUE(other->get_IsOpen()) << "readers share the file";
  other->Close();
  writer->Close();
  EXPECT_TRUE(other->get_IsOpenExternally());
  EXPECT_EQ(ErrorCodeOf([&] { other->Create(); }), ERR_OS_FILE_BUSY);
  reader->Close();
  EXPECT_FALSE(other->get_IsOpenExternally());
  EXPECT_EQ(ReadBytes(dir / "r.bin"), (std::vector<unsigned char>{'d', 'a', 't', 'a'}));
}

// Made writable, a file opened for reading writes only once no other open
// holds it; until then it stays read-only.
TEST(FileWin, AReaderMadeWritableWritesOnlyWithoutAnotherHolder) {
  TempFolder dir;
  WriteBytes(dir / "w.bin", "data");
  for (bool const besideWriter : {false, true}) {
    SCOPED_TRACE(besideWriter ? "beside a writer's open" : "beside a reader");
    smart_ptr<I_File> beside = FileAt(dir / "w.bin"), other = FileAt(dir / "w.bin");
    beside->put_IsReadOnly(true);
    beside->Open();
    other->put_IsReadOnly(!besideWriter);
    other->Open();
    beside->put_IsReadOnly(false);
    EXPECT_TRUE(beside->get_IsReadOnly());
    EXPECT_EQ(ErrorCodeOf([&] { beside->Write("x", 0, 1); }), ERR_OS_FILE_READ_ONLY);
    smart_ptr<I_File> const probed = FileAt(dir / "w.bin");
    auto const* probe = dynamic_cast<FileWin const*>(probed.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->get_IsHeldForWriting());
    smart_ptr<I_File> reader = FileAt(dir / "w.bin");
    reader->put_IsReadOnly(true);
    EXPECT_EQ(OpenFailure(*reader), "opened") << "the refused upgrade left the reader's lock only";
    other->Close();
    beside->Close();
  }

  smart_ptr<I_File> alone = FileAt(dir / "w.bin");
  alone->put_IsReadOnly(true);
  alone->Open();
  alone->put_IsReadOnly(false);
  EXPECT_FALSE(alone->get_IsReadOnly());
  EXPECT_EQ(alone->Write("W", 0, 1), 1u);
  for (bool const readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "a reader" : "a writer");
    smart_ptr<I_File> second = FileAt(dir / "w.bin");
    second->put_IsReadOnly(readOnly);
    EXPECT_EQ(ErrorCodeOf([&] { second->Open(); }), ERR_OS_FILE_BUSY)
        << "the file made writable keeps other opens out";
  }
  alone->Close();
  EXPECT_EQ(ReadBytes(dir / "w.bin"), (std::vector<unsigned char>{'W', 'a', 't', 'a'}));
}

// Refused while another open wrote, the change to writing succeeds once that
// writer has gone: the refusal marks nothing for good.
TEST(FileWin, AReaderRefusedWritingWritesOnceTheWriterHasGone) {
  TempFolder dir;
  WriteBytes(dir / "g.bin", "data");
  smart_ptr<I_File> reader = FileAt(dir / "g.bin"), writer = FileAt(dir / "g.bin");
  reader->put_IsReadOnly(true);
  reader->Open();
  writer->Open();
  reader->put_IsReadOnly(false);
  EXPECT_TRUE(reader->get_IsReadOnly());
  writer->Close();
  reader->put_IsReadOnly(false);
  EXPECT_FALSE(reader->get_IsReadOnly());
  EXPECT_EQ(reader->Write("G", 0, 1), 1u);
  reader->Close();
  EXPECT_EQ(ReadBytes(dir / "g.bin"), (std::vector<unsigned char>{'G', 'a', 't', 'a'}));
}

// A file made writable writes the file it opened: once another file has
// taken its name (a copy moved over it, or one deleted and made anew), the
// change to writing is refused and neither file changes.
TEST(FileWin, AReaderWhoseFileWasReplacedIsNotMadeWritable) {
  for (bool const moved : {true, false}) {
    SCOPED_TRACE(moved ? "moved over" : "deleted and made anew");
    TempFolder dir;
    WriteBytes(dir / "r.bin", "data");
    smart_ptr<I_File> reader = FileAt(dir / "r.bin");
    reader->put_IsReadOnly(true);
    reader->Open();
    if (moved) {
      WriteBytes(dir / "new.bin", "next");
      ASSERT_EQ(std::rename((dir / "new.bin").c_str(), (dir / "r.bin").c_str()), 0);
    } else {
      ASSERT_EQ(std::remove((dir / "r.bin").c_str()), 0);
      WriteBytes(dir / "r.bin", "next");
    }
    reader->put_IsReadOnly(false);
    EXPECT_TRUE(reader->get_IsReadOnly());
    EXPECT_EQ(ErrorCodeOf([&] { reader->Write("X", 0, 1); }), ERR_OS_FILE_READ_ONLY);
    char byte = 0;
    EXPECT_EQ(reader->Read(&byte, 0, 1), 1u);
    EXPECT_EQ(byte, 'd') << "the reader still reads the file it opened";
    reader->Close();
    EXPECT_EQ(ReadBytes(dir / "r.bin"), (std::vector<unsigned char>{'n', 'e', 'x', 't'}));
  }
}

TEST(FileWin, OpenFailures) {
  TempFolder dir;
  smart_ptr<I_File> missing = FileAt(dir / "nothing.bin");
  EXPECT_EQ(ErrorCodeOf([&] { missing->Open(); }), ERR_OS_FILE_NOT_FOUND);
  smart_ptr<I_File> nowhere = FileAt(dir / "no/such/dir.bin");
  EXPECT_EQ(ErrorCodeOf([&] { nowhere->Open(); }), ERR_OS_FILE_NOT_FOUND);

  smart_ptr<I_File> file = FileAt(dir / "e.bin");
  file->Create();
  EXPECT_EQ(ErrorCodeOf([&] { file->Open(); }), ERR_OS_FILE_OPEN);
  EXPECT_EQ(ErrorCodeOf([&] { file->ThrowOut(); }), ERR_OS_FILE_OPEN);
  file->Close();
}

TEST(FileWin, ReadOnlyAttributeOpensForReadingOnly) {
  TempFolder dir;
  WriteBytes(dir / "ro.bin", "0123456789");
  ::chmod((dir / "ro.bin").c_str(), 0444);
  smart_ptr<I_File> file = FileAt(dir / "ro.bin");
  file->Open();
  EXPECT_TRUE(file->get_IsReadOnly());
  char c = 0;
  EXPECT_EQ(file->Read(&c, 3, 1), 1u);
  EXPECT_EQ(c, '3');
  EXPECT_EQ(ErrorCodeOf([&] { file->Write("x", 2, 1); }), ERR_OS_FILE_READ_ONLY);
  file->Close();
  EXPECT_EQ(ErrorCodeOf([&] { file->ThrowOut(); }), ERR_OS_FILE_READ_ONLY);
}

TEST(FileWin, SizeLengthAndDeletion) {
  TempFolder dir;
  WriteBytes(dir / "f.bin", "12345");
  smart_ptr<I_File> file = FileAt(dir / "f.bin");
  EXPECT_EQ(file->get_Size(), 0u);  // never opened: nothing cached
  EXPECT_EQ(file->get_Length(), 5u);
  EXPECT_TRUE(file->get_Exists());
  file->ThrowOut();
  EXPECT_FALSE(file->get_Exists());
  file->ThrowOut();  // a missing file is fine
  EXPECT_EQ(file->get_Length(), 0u);
}

TEST(FileWin, SystemErrorNamesSourceAndFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TempFolder dir;
  ::mkdir((dir / "folder").c_str(), 0777);
  smart_ptr<I_File> file = FileAt(dir / "folder/sub");
  // Creating a file where a folder of that name cannot be written.
  ::chmod((dir / "folder").c_str(), 0555);
  try {
    file->Create();
    FAIL();
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), 5u);
    std::string text = e.get_Param(1).getBufferUtf8();
    EXPECT_NE(text.find("Source: 'DoCreate'"), std::string::npos) << text;
  }
}

// After a write the system refused, a later sync of the same open may
// succeed without bytes written before it: no sync reports the file durable
// until it is opened again. A child process lowers its file-size limit for
// that one write.
TEST(FileWin, NoSyncSucceedsAfterARefusedWriteUntilTheFileIsOpenedAgain) {
  TempFolder dir;
  auto body = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    std::string const page(4096, 'p');
    smart_ptr<I_File> file = FileAt(dir / "a.bin");
    file->Create();
    file->Write(page.data(), 0, 4096);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit const low{4096, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &low);
    uint32_t const refused = ErrorCodeOf([&] { file->Write(page.data(), 4096, 4096); });
    ::setrlimit(RLIMIT_FSIZE, &limit);
    file->Write(page.data(), 0, 16);
    uint32_t const synced = ErrorCodeOf([&] { file->Flush(); });
    file->Close();
    file->Open();
    file->Write(page.data(), 0, 16);
    uint32_t const reopened = ErrorCodeOf([&] { file->Flush(); });
    file->Close();
    std::fprintf(stderr, "refused %u, synced %u, reopened %u\n", refused, synced, reopened);
    std::_Exit(refused != 0 && synced == refused && reopened == 0 ? 0 : 1);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "refused 27, synced 27, reopened 0");
}

// The numbers named by the system's errors: an I/O error of the disk is not
// reported as access denied, whose number its errno value has.
TEST(FileWin, SystemErrorNumbersOfErrnoValues) {
  struct Case {
    int mErrno;
    uint32_t mError;
  };
  Case const cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5},  {EPERM, 5},
                        {EROFS, 19}, {EIO, 1117},  {ENOSPC, 28}, {EFBIG, 27}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::strerror(c.mErrno));
    EXPECT_EQ(SystemErrorFromErrno(c.mErrno), c.mError);
  }
}

TEST(FileRam, KeepsItsTrueLengthAcrossCloseAndOpen) {
  smart_ptr<File_RAM> file(new File_RAM);
  uint32_t before = File_RAM::get_TotalSize();
  file->Create();
  EXPECT_EQ(File_RAM::get_TotalSize(), before + 4096);
  EXPECT_EQ(file->get_Length(), 0u);
  file->Write("0123456789", 0, 10);
  EXPECT_EQ(file->get_Length(), 10u);
  file->Close();
  file->Open();
  EXPECT_EQ(file->get_Length(), 10u);
  file->Write("z", 9000, 1);
  EXPECT_EQ(file->get_Length(), 9001u);
  EXPECT_EQ(File_RAM::get_TotalSize(), before + 3 * 4096);
  file->put_Length(4);
  file->put_Length(100);
  char tail[10];
  file->Read(tail, 0, 10);
  EXPECT_EQ(std::string(tail, 4), "0123");
  EXPECT_EQ(tail[4], 0);  // cut bytes read back as zeros
  EXPECT_NE(file->GetPageDataFromPos(99), nullptr);
  EXPECT_EQ(file->GetPageDataFromPos(4096), nullptr);
  EXPECT_FALSE(file->get_IsReadOnly());
  EXPECT_EQ(ErrorCodeOf([&] { file->put_IsReadOnly(true); }), ERR_FEATURE_NOT_SUPPORTED);
  file->Close();
  file = nullptr;
  EXPECT_EQ(File_RAM::get_TotalSize(), before);
}

TEST(FileRam, ReadingAMissingPageFailsAfterTheBytesBefore) {
  smart_ptr<File_RAM> file(new File_RAM);
  file->Create();
  std::string page(4096, 'p');
  file->Write(page.data(), 0, 4096);
  char buffer[100] = {};
  EXPECT_EQ(ErrorCodeOf([&] { file->Read(buffer, 4090, 100); }), static_cast<uint32_t>(-39));
  EXPECT_EQ(std::string(buffer, 6), "pppppp");
  EXPECT_EQ(file->Read(buffer, 5000, 0), 0u);
  EXPECT_EQ(ErrorCodeOf([&] { file->Write("x", uint64_t(1) << 33, 1); }), static_cast<uint32_t>(-39));
  file->Close();
}

class RecordingAspect : public UnknownImpl<I_Aspect> {
 public:
  explicit RecordingAspect(uint16_t id) : mId(id) {}
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_Aspect::kInterfaceId, FaceOffset<I_Aspect>(this)}, {0, 0}};
    return kTable;
  }
  uint16_t get_ID() const override { return mId; }
  smart_ptr<I_AspectHost> get_Host() const override { return smart_ptr<I_AspectHost>(); }
  int OnMessage(int message, void*) override {
    messages.push_back(message);
    return 0;
  }
  std::vector<int> messages;

 private:
  uint16_t mId;
};

TEST(FileAspects, PlacesAreCheckedAndClosingIsAnnounced) {
  TempFolder dir;
  smart_ptr<I_File> file = FileAt(dir / "g.bin");
  auto* host = static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kInterfaceId));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->get_KnownAspectCount(), 3);

  smart_ptr<RecordingAspect> cache(new RecordingAspect(0));
  host->AddAspect(smart_ptr<I_Aspect>(cache.get()));
  EXPECT_EQ(ErrorCodeOf([&] { host->AddAspect(smart_ptr<I_Aspect>(new RecordingAspect(3))); }),
            ERR_ASPECT_BAD_ID);
  EXPECT_EQ(ErrorCodeOf([&] { host->AddAspect(smart_ptr<I_Aspect>(new RecordingAspect(0))); }),
            ERR_ASPECT_ALREADY_EXIST);
  EXPECT_EQ(ErrorCodeOf([&] { host->get_Aspect(3); }), ERR_ASPECT_BAD_ID);
  EXPECT_EQ(host->get_Aspect(0).get(), cache.get());
  EXPECT_FALSE(host->get_Aspect(1));

  file->Create();
  file->Close();
  EXPECT_EQ(cache->messages, std::vector<int>{1});
  host->RemoveAspect(0);
  EXPECT_EQ(cache->get_RefsCount(), 1u);
}

TEST(FileInterfaces, QueryAnswersFileAndHost) {
  smart_ptr<I_File> file(new File_RAM);
  EXPECT_EQ(file->QueryInterface(1), static_cast<void*>(file.get()));
  EXPECT_EQ(file->QueryInterface(602), static_cast<void*>(file.get()));
  EXPECT_EQ(file->QueryInterface(1003), nullptr);
  EXPECT_EQ(file->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
