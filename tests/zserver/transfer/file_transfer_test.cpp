// Files in chunks between two threads over a socket pair: the chunk sizes,
// both forms with their failures, and the file that a failed receiver leaves
// behind (none). Also the single-packet form of a file.
#include "zserver/transfer/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/serialisers/file_serialisers.h"
#include "zserver/streams/socket_stream.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;

struct Line {
  Line() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    near = new Plain_Socket_Stream(20);
    far = new Plain_Socket_Stream(20);
    near->set_handle(fds[0]);
    far->set_handle(fds[1]);
  }
  TransferLine Near() { return {near.get(), near.get(), compressor.get(), false}; }
  TransferLine Far() { return {far.get(), far.get(), compressor.get(), false}; }
  smart_ptr<Plain_Socket_Stream> near;
  smart_ptr<Plain_Socket_Stream> far;
  smart_ptr<I_Compressor> compressor{new ZipCompressor(6, 8192)};
};

smart_ptr<I_Location> LocationOf(const std::string& path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + i / 251);
  return b;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The far side as a script: reads the next packet.
struct Seen {
  uint32_t method = 0;
  uint16_t version = 0;
  uint32_t receiver = 0;
  uint32_t n = 0;
  uint64_t rest = 0;
};

Seen ReadPacket(Line& line) {
  PacketRcv packet(line.far.get(), nullptr, line.compressor.get());
  packet.Read();
  Seen seen{packet.get_MethodID(), packet.get_ProtocolVersion(), packet.get_ReceiverID()};
  if (seen.method == kMethodFileChunk) {
    seen.n = packet.get_ULongParam();
    seen.rest = packet.get_ULLongParam();
  }
  return seen;
}

void Answer(Line& line, uint32_t method) {
  PacketSnd packet(line.far.get(), nullptr, nullptr);
  packet.Begin(0, method, 0x300);
  packet.Send();
}

void SendChunkFromScript(Line& line, const Bytes& bytes, uint32_t n, uint64_t rest) {
  PacketSnd packet(line.far.get(), nullptr, nullptr);
  packet.Begin(0, kMethodFileChunk, 0x300);
  packet.put_ULongParam(n);
  packet.put_ULLongParam(rest);
  packet.put_BinaryParam(bytes.data(), static_cast<uint32_t>(bytes.size()));
  packet.Send();
}

TEST(FileTransfer, ChunksOfAtMost102400Bytes) {
  struct Case {
    size_t length;
    std::vector<std::pair<uint32_t, uint64_t>> chunks;
  };
  const Case cases[] = {
      {0, {{0, 0}}},
      {102400, {{102400, 0}}},
      {102401, {{102400, 1}, {1, 0}}},
      {250000, {{102400, 147600}, {102400, 45200}, {45200, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    test::TempFolder folder;
    WriteFile(folder / "out", Pattern(c.length));
    Line line;
    bool sent = false;
    std::thread sender([&] { sent = SendFileChunks(line.Near(), LocationOf(folder / "out").get()); });
    for (const auto& [n, rest] : c.chunks) {
      const Seen seen = ReadPacket(line);
      EXPECT_EQ(seen.method, kMethodFileChunk);
      EXPECT_EQ(seen.version, 0x300);
      EXPECT_EQ(seen.receiver, 0u);
      EXPECT_EQ(seen.n, n);
      EXPECT_EQ(seen.rest, rest);
      Answer(line, kMethodReply);
    }
    sender.join();
    EXPECT_TRUE(sent);
  }
}

TEST(FileTransfer, BothFormsCarryTheFileBetweenThreads) {
  for (bool opening : {false, true}) {
    for (size_t length : {size_t{0}, size_t{102401}, size_t{300000}}) {
      SCOPED_TRACE(std::string(opening ? "with opening exchange " : "plain ") + std::to_string(length));
      test::TempFolder folder;
      const Bytes content = Pattern(length);
      WriteFile(folder / "out", content);
      Line line;
      bool sent = false;
      std::thread sender([&] {
        sent = opening ? SendFileByPackets(line.Near(), LocationOf(folder / "out").get())
                       : SendFileChunks(line.Near(), LocationOf(folder / "out").get());
      });
      const bool received = opening ? ReceiveFileByPackets(line.Far(), LocationOf(folder / "in").get())
                                    : ReceiveFileChunks(line.Far(), LocationOf(folder / "in").get());
      sender.join();
      EXPECT_TRUE(sent);
      EXPECT_TRUE(received);
      ASSERT_TRUE(std::filesystem::exists(folder / "in"));
      EXPECT_EQ(ReadFile(folder / "in"), content);
    }
  }
}

TEST(FileTransfer, SenderStopsAtTheFirstRefusal) {
  test::TempFolder folder;
  WriteFile(folder / "out", Pattern(250000));
  Line line;
  bool sent = true;
  std::thread sender([&] {
    sent = SendFileChunks(line.Near(), LocationOf(folder / "out").get());
    line.near->Close();
  });
  EXPECT_EQ(ReadPacket(line).n, 102400u);
  Answer(line, kMethodTransferFailed);
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(ErrorOf([&] { ReadPacket(line); }), ERR_STREAM_EOF) << "no chunk after the refusal";
}

TEST(FileTransfer, UnopenableFileAnswers87AtTheOpening) {
  test::TempFolder folder;
  Line line;
  bool sent = true;
  std::thread sender([&] { sent = SendFileByPackets(line.Near(), LocationOf(folder / "missing").get()); });
  EXPECT_EQ(ReadPacket(line).method, kMethodTransferFailed);
  sender.join();
  EXPECT_FALSE(sent);
}

TEST(FileTransfer, ReceiverWithOpeningRefusesWhatIsNoChunk) {
  test::TempFolder folder;
  Line line;
  bool received = true;
  std::thread receiver(
      [&] { received = ReceiveFileByPackets(line.Near(), LocationOf(folder / "in").get()); });
  Answer(line, kMethodReply);  // ready
  EXPECT_EQ(ReadPacket(line).method, kMethodReply);
  SendChunkFromScript(line, Pattern(10), 10, 5);
  EXPECT_EQ(ReadPacket(line).method, kMethodReply);
  Answer(line, kMethodReply);  // where a chunk belongs
  EXPECT_EQ(ReadPacket(line).method, kMethodTransferFailed);
  receiver.join();
  EXPECT_FALSE(received);
  EXPECT_FALSE(std::filesystem::exists(folder / "in")) << "the partial file is removed";
}

TEST(FileTransfer, BrokenChunksFailBothReceivers) {
  struct Case {
    const char* name;
    uint32_t n;
    size_t carried;
  };
  const Case cases[] = {{"longer than a chunk", 102401, 102401}, {"longer than its packet", 100, 10}};
  for (const Case& c : cases) {
    for (bool opening : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (opening ? " with opening exchange" : " plain"));
      test::TempFolder folder;
      Line line;
      bool received = true;
      uint32_t error = 0;
      std::thread receiver([&] {
        error = ErrorOf([&] {
          received = opening ? ReceiveFileByPackets(line.Near(), LocationOf(folder / "in").get())
                             : ReceiveFileChunks(line.Near(), LocationOf(folder / "in").get());
        });
      });
      if (opening) {
        Answer(line, kMethodReply);
        EXPECT_EQ(ReadPacket(line).method, kMethodReply);
      }
      SendChunkFromScript(line, Pattern(c.carried), c.n, 0);
      EXPECT_EQ(ReadPacket(line).method, opening ? kMethodTransferFailed : kMethodError);
      receiver.join();
      if (opening) {
        EXPECT_EQ(error, 0u);
        EXPECT_FALSE(received);
      } else {
        EXPECT_EQ(error, ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
      }
      EXPECT_FALSE(std::filesystem::exists(folder / "in"));
    }
  }
}

TEST(FileInPacket, LengthThenBytes) {
  for (size_t length : {size_t{0}, size_t{5}, size_t{70000}}) {
    SCOPED_TRACE(length);
    test::TempFolder folder;
    const Bytes content = Pattern(length);
    WriteFile(folder / "out", content);
    MemoryPacketSnd packet;
    PutFileToPacket(&packet, LocationOf(folder / "out").get());
    EXPECT_EQ(packet.get_ParamCount(), 1);
    Bytes expected(8, 0);
    for (int i = 0; i < 8; ++i) expected[7 - i] = static_cast<uint8_t>(uint64_t{length} >> (8 * i));
    expected.insert(expected.end(), content.begin(), content.end());
    EXPECT_EQ(packet.get_Body(), expected);
    MemoryPacketRcv reader(packet.get_Body());
    GetFileFromPacket(&reader, LocationOf(folder / "in").get());
    ASSERT_TRUE(std::filesystem::exists(folder / "in")) << "also an empty file is made";
    EXPECT_EQ(ReadFile(folder / "in"), content);
  }
}

// A file another open holds travels as it stands: held for writing, as a
// database the server has open holds its files, it refuses a second open,
// and held for reading, it opens beside the reader; neither holder loses
// its hold.
TEST(FileInPacket, AHeldFileTravelsAsItStands) {
  for (bool const holderWrites : {true, false}) {
    SCOPED_TRACE(holderWrites ? "held for writing" : "held for reading");
    test::TempFolder folder;
    const Bytes content = Pattern(70000);
    WriteFile(folder / "held", content);
    smart_ptr<I_File> holder(CreateFile(LocationOf(folder / "held")));
    holder->put_IsReadOnly(!holderWrites);
    holder->Open();
    ASSERT_EQ(holder->get_IsReadOnly(), !holderWrites);
    MemoryPacketSnd packet;
    PutFileToPacket(&packet, LocationOf(folder / "held").get());
    MemoryPacketRcv reader(packet.get_Body());
    GetFileFromPacket(&reader, LocationOf(folder / "copy").get());
    EXPECT_EQ(ReadFile(folder / "copy"), content);
    if (holderWrites) {
      EXPECT_EQ(holder->Write("W", 0, 1), 1u) << "the holder still writes";
    }
    holder->Close();
  }
}

TEST(FileInPacket, LengthsThePacketCannotHoldAreRefused) {
  for (uint64_t length : {uint64_t{0xFFFFFFFF}, uint64_t{1} << 40, uint64_t{9}}) {
    SCOPED_TRACE(length);
    test::TempFolder folder;
    MemoryPacketSnd packet;
    packet.put_ULLongParam(length);
    packet.put_ULongParam(0);
    MemoryPacketRcv reader(packet.get_Body());
    EXPECT_EQ(ErrorOf([&] { GetFileFromPacket(&reader, LocationOf(folder / "in").get()); }),
              ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
    EXPECT_FALSE(std::filesystem::exists(folder / "in")) << "nothing is made for a refused length";
  }
}

}  // namespace
}  // namespace tqr
