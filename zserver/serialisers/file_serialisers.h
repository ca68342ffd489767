// A whole file as one packet parameter (the word `location`):
//
//   u64 length S, then when 0 < S the S bytes of the file
//
// A file of 4 GiB or more cannot ride in one packet: the writer refuses it
// (ERR_CONNECTION_ERROR), and the reader refuses a length of 0xFFFFFFFF or
// more, or one beyond the bytes left, as a broken packet before it creates
// the file. Larger files travel in chunks (transfer/file_transfer.h).
#pragma once

namespace tqr {

class I_Location;
class I_PacketRcv;
class I_PacketSnd;

void PutFileToPacket(I_PacketSnd* packet, I_Location* location);
// Creates the file at the location, also an empty one.
void GetFileFromPacket(I_PacketRcv* packet, I_Location* location);

}  // namespace tqr
