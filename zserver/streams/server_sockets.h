// The two sockets a client connection runs over, each with the time-out of
// its transfers (none when made with 0 seconds): plain TCP and TLS.
#pragma once

#include <ace/SOCK_Stream.h>
#include <ace/SSL/SSL_SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <cstdint>
#include <memory>

namespace tqr {

class SOCK_Stream_Server : public ACE_SOCK_Stream {
 public:
  void put_TimeoutSeconds(uint32_t seconds) {
    mTimeout = seconds ? std::make_unique<ACE_Time_Value>(static_cast<time_t>(seconds)) : nullptr;
  }
  const ACE_Time_Value* get_Timeout() const { return mTimeout.get(); }

 private:
  std::unique_ptr<ACE_Time_Value> mTimeout;
};

class SSL_SOCK_Stream_Server : public ACE_SSL_SOCK_Stream {
 public:
  void put_TimeoutSeconds(uint32_t seconds) {
    mTimeout = seconds ? std::make_unique<ACE_Time_Value>(static_cast<time_t>(seconds)) : nullptr;
  }
  const ACE_Time_Value* get_Timeout() const { return mTimeout.get(); }

 private:
  std::unique_ptr<ACE_Time_Value> mTimeout;
};

}  // namespace tqr
