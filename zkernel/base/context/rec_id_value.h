// The last record id that each client connection added to a table or a
// database. The owner keeps one holder per connection and switches to the
// calling thread's connection before it reads or writes the id; a thread
// without a connection (id 0) keeps the holder selected last. The owner's
// engine lock guards it.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class REC_ID_Value final : public UnknownImpl<I_Unknown> {
 public:
  // Answers only I_Unknown.
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  uint32_t mFirstWord = 0;  // nothing reads it
  uint32_t mLastRecID = 0;  // 0: none yet
};

// A connection's last added record ids of a table and of its database.
struct LastAddedRecIDs {
  uint32_t table = 0;
  uint32_t database = 0;
};

class ConnectionRecIDs {
 public:
  // The holder of the calling thread's connection, made on its first use.
  REC_ID_Value& SwitchToCaller();
  uint32_t get_LastRecID() { return SwitchToCaller().mLastRecID; }
  void put_LastRecID(uint32_t recID) { SwitchToCaller().mLastRecID = recID; }
  // Drops the connection's holder: its next use starts with a fresh one.
  void Forget(uint32_t connection);

 private:
  uint32_t mConnectionID = 0;
  smart_ptr<REC_ID_Value> mCurrent;
  std::unordered_map<uint32_t, smart_ptr<REC_ID_Value>> mHolders;
};

}  // namespace tqr
