// Hostile peers for the fuzz entry of the stubs, so every test run exercises
// it: requests whose header counts more or fewer parameters than the body
// holds, bodies cut short or filled with 0xFF, ids that no stub knows, strings
// and arrays that claim more than the packet holds, object ids of no proxy,
// and runs of requests over one set of objects, its tearing down included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/stubs/stub_calls_fuzz_entry.h"
#include "support/kernel_environment.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zshared/foundation/packets/memory_packet_snd.h"

namespace tqr {
namespace stub_calls_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

// One request record: the stub, the id (an index into the stub's table
// unless `asItStands`), the parameter count and the body.
Bytes Request(uint8_t stub, uint32_t method, uint8_t params, Bytes const& body, bool asItStands = false) {
  Bytes bytes{static_cast<uint8_t>(stub | (asItStands ? 0x80 : 0))};
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(method >> (8 * i)));
  bytes.push_back(params);
  bytes.push_back(static_cast<uint8_t>(body.size()));
  bytes.push_back(static_cast<uint8_t>(body.size() >> 8));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes Requests(std::vector<Bytes> const& requests) {
  Bytes bytes;
  for (Bytes const& request : requests) bytes.insert(bytes.end(), request.begin(), request.end());
  return bytes;
}

// Every id of the stub with the body, in one run: the ids that close or
// throw out the database come where the table puts them, so that later ones
// meet it gone.
Bytes EveryId(uint8_t stub, Bytes const& body, uint8_t params) {
  std::vector<Bytes> requests;
  for (uint32_t i = 0; i < fuzz::StubCallsWorld::IdsOf(stub).count; ++i)
    requests.push_back(Request(stub, i, params, body));
  return Requests(requests);
}

TEST(StubCallsFuzzEntry, SurvivesHostilePeers) {
  Bytes const claimsMore = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0x41, 0x42};
  Bytes const noProxy = {0, 0, 0x30, 0x39, 0, 0, 0, 0};
  Bytes const ones(24, 0xFF);
  struct Seed {
    char const* name;
    Bytes input;
  } const seeds[] = {
      {"empty", {}},
      {"a record cut short", {0, 1, 2}},
      {"a body longer than the input", Bytes{3, 0, 0, 0, 0, 1, 0xFF, 0xFF, 1}},
      {"an id no stub knows", Requests({Request(0, 0xDEADBEEF, 0, {}, true), Request(5, 0, 0, {}, true)})},
  };
  struct Body {
    char const* name;
    Bytes bytes;
    uint8_t params;
  } const bodies[] = {
      {"without parameters", {}, 0},
      {"with four zero bytes", {0, 0, 0, 0}, 1},
      {"with 0xFF bytes", ones, 6},
      {"with a count that claims more", claimsMore, 2},
      {"with an object of no proxy", noProxy, 2},
      {"counting more parameters than it holds", {0, 0, 0, 1}, 200},
  };
  for (Seed const& seed : seeds) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(fuzz::FuzzStubCalls(seed.input.data(), seed.input.size()), 0);
  }
  for (Body const& body : bodies)
    for (uint8_t stub = 0; stub < fuzz::StubCallsWorld::kStubCount; ++stub) {
      SCOPED_TRACE("every id of stub " + std::to_string(stub) + " " + body.name);
      ASSERT_LE(fuzz::StubCallsWorld::IdsOf(stub).count, 256u);
      Bytes const input = EveryId(stub, body.bytes, body.params);
      EXPECT_EQ(fuzz::FuzzStubCalls(input.data(), input.size()), 0);
    }
}

// The SQL database stub's SqlExecute makes a shutdown trigger whose body
// fails: compiled lazily, it was stored without its table. Tearing the
// objects down ends the close in the trigger's error, which is the kernel's
// own; the setting goes back for the tests after this one.
TEST(StubCallsFuzzEntry, AFailingShutdownTriggerEndsTheTearingDownInItsError) {
  constexpr uint32_t kSqlExecute = 0x98671062;
  std::vector<Bytes> requests;
  for (char16_t const* statement :
       {u"SET PROPERTY LazySQLCompilation TO 1",
        u"CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE INSERT INTO nowhere VALUES (NULL)",
        u"SET PROPERTY LazySQLCompilation TO 0"}) {
    MemoryPacketSnd body;
    body.put_StringParam(String(statement));
    smart_ptr<ValueRows> rows(new ValueRows());
    rows->AddItem(smart_ptr<ValueArray>(new ValueArray()));  // one run, with no bind values
    PutValueRowsToPacket(rows.get(), &body);
    requests.push_back(Request(3, kSqlExecute, 2, body.get_Body(), true));
  }
  Bytes const input = Requests(requests);
  EXPECT_EQ(fuzz::FuzzStubCalls(input.data(), input.size()), 0);
}

}  // namespace
}  // namespace stub_calls_fuzz_seeds_test
}  // namespace tqr
