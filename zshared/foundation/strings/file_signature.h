// Byte-order signatures written at the start of Unicode text files. Each
// function returns a static byte sequence and gives its length.
#pragma once

namespace tqr {

const unsigned char* Get_FileSignature_UTF_8(unsigned& length);       // EF BB BF
const unsigned char* Get_FileSignature_UTF_16(unsigned& length);      // FF FE (little-endian)
const unsigned char* Get_FileSignature_UTF_32(unsigned& length);      // FF FE 00 00 (little-endian)
const unsigned char* Get_FileSignature_UTF_7(unsigned& length);       // 2B 2F 76 38
const unsigned char* Get_FileSignature_UTF_SCCU(unsigned& length);    // 0E FE FF (SCSU)
const unsigned char* Get_FileSignature_UTF_BOCU_1(unsigned& length);  // FB EE 28
const unsigned char* Get_FileSignature_UTF_EBCDIC(unsigned& length);  // DD 73 66 73

}  // namespace tqr
