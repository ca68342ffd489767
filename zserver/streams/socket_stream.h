// A stream over one client connection's socket: the byte forms of
// Binary_Socket_Stream over the transfers of a plain or TLS socket, each
// transfer all-or-nothing under the socket's time-out. Reference-counted;
// answers I_IStream (902) and I_OStream (1501).
#pragma once

#include <signal.h>

#include <cstdint>

#include "zserver/streams/binary_socket_stream.h"
#include "zserver/streams/server_sockets.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

// Keeps a transfer on a socket whose peer has gone from raising SIGPIPE,
// which would end the whole process (a TLS read may write, too): the signal
// is blocked for the calling thread while the transfer runs, and one that
// the transfer raised is taken before the old mask comes back. The transfer
// itself then fails with EPIPE, which the stream reports as its error.
class StNoSigPipe {
 public:
  StNoSigPipe();
  ~StNoSigPipe();
  StNoSigPipe(const StNoSigPipe&) = delete;
  StNoSigPipe& operator=(const StNoSigPipe&) = delete;

 private:
  sigset_t mOldMask;
  bool mWasPending;
};

template <class StreamClass, class Socket>
class Socket_Stream_T : public UnknownImpl<StreamClass>, public Socket {
 public:
  explicit Socket_Stream_T(uint32_t timeoutSeconds) { this->put_TimeoutSeconds(timeoutSeconds); }
  ~Socket_Stream_T() override {
    const StNoSigPipe quiet;
    Socket::close();
  }

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }

  int get_Handle() const override { return static_cast<int>(Socket::get_handle()); }
  void Close() override {
    const StNoSigPipe quiet;
    Socket::close();
  }

 protected:
  int64_t DoPut(const void* buffer, uint32_t bytes) override {
    const StNoSigPipe quiet;
    size_t done = 0;
    Socket::send_n(buffer, bytes, this->get_Timeout(), &done);
    return static_cast<int64_t>(done);
  }
  int64_t DoGet(void* buffer, uint32_t bytes) override {
    const StNoSigPipe quiet;
    size_t done = 0;
    const ssize_t result = Socket::recv_n(buffer, bytes, this->get_Timeout(), &done);
    if (result == 0 && done == 0) return 0;
    if (result < 0 && done == 0) return -1;
    return static_cast<int64_t>(done);
  }
};

using Plain_Socket_Stream = Socket_Stream_T<Binary_Socket_Stream, SOCK_Stream_Server>;
using TLS_Socket_Stream = Socket_Stream_T<Binary_Socket_Stream, SSL_SOCK_Stream_Server>;

// A new socket stream, not yet on a socket (the acceptor gives it one): a
// time-out of 0 seconds means none. The caller takes the first reference.
I_IStream* CreateSocketStream(uint32_t timeoutSeconds, bool tls);

}  // namespace tqr
