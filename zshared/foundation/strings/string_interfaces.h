// The implementation side of tqr::String. The foundation library holds only
// these interfaces; the kernel supplies the implementation and its factory.
// Lengths, positions and capacities are UTF-16 code units; -1 as a length
// means "up to the terminating zero".
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Converter;

// One string's text. Not reference-counted: its one owner deletes it.
class I_String {
 public:
  virtual ~I_String() = default;
  virtual I_String* Clone() const = 0;

  virtual void setTo(char const* text, int length) = 0;
  virtual void setTo(char16_t const* text, int length) = 0;
  virtual void setTo(I_String const& other) = 0;

  virtual int compare(char const* text, int length) const = 0;
  virtual int compare(char16_t const* text, int length) const = 0;
  virtual int compare(I_String const& other) const = 0;
  virtual int caseCompare(char const* text, int length, uint32_t options) const = 0;
  virtual int caseCompare(char16_t const* text, int length, uint32_t options) const = 0;
  virtual int caseCompare(I_String const& other, uint32_t options) const = 0;
  virtual bool startsWith(I_String const& other) const = 0;
  virtual bool endsWith(I_String const& other) const = 0;

  virtual int getCapacity() const = 0;
  virtual int length() const = 0;
  virtual bool isEmpty() const = 0;

  virtual char16_t const* getBuffer() const = 0;
  virtual char16_t* getBuffer(int size) = 0;
  virtual int releaseBuffer(int newLength) = 0;
  virtual char16_t* getBufferOwnership() = 0;
  virtual char const* getBufferA(char const* encoding) = 0;
  virtual char* getBufferA(int size) = 0;
  virtual void releaseBufferA(int newLength) = 0;
  virtual char* getBufferOwnershipA() = 0;

  virtual void setInt(int32_t v) = 0;
  virtual void setUInt(uint32_t v) = 0;
  virtual void setLLong(int64_t v) = 0;
  virtual void setULLong(uint64_t v) = 0;
  virtual void setIntAsHex(int32_t v) = 0;
  virtual void setLLongAsHex(int64_t v) = 0;
  virtual void setDouble(double v) = 0;
  virtual void addInt(int32_t v) = 0;
  virtual void addUInt(uint32_t v) = 0;
  virtual void addLLong(int64_t v) = 0;
  virtual void addULLong(uint64_t v) = 0;
  virtual void addDouble(double v) = 0;
  virtual int32_t parseInt() const = 0;
  virtual uint32_t parseUInt() const = 0;
  virtual int64_t parseLLong() const = 0;
  virtual uint64_t parseULLong() const = 0;
  virtual double parseDouble() const = 0;

  virtual void append(char16_t ch) = 0;
  virtual void append(char const* text, int length) = 0;
  virtual void append(char16_t const* text, int length) = 0;
  virtual void append(I_String const& other) = 0;

  virtual I_String* mid(int start, int count) const = 0;
  virtual I_String* left(int count) const = 0;
  virtual I_String* right(int count) const = 0;
  virtual void insert(int position, I_String const& other) = 0;
  virtual void remove(int position, int count) = 0;
  virtual void clear() = 0;
  virtual void reverse() = 0;
  virtual bool truncate(int length) = 0;
  virtual void trim() = 0;
  virtual void replace(int position, int count, I_String const& other) = 0;
  virtual void toUpper() = 0;
  virtual void toLower() = 0;

  virtual int find(char16_t const* text, int start) const = 0;
  virtual int find(char16_t ch, int start) const = 0;
  virtual int reverseFind(char16_t ch) const = 0;
  virtual int findOneOf(char const* set, int start) const = 0;
  virtual int findOneOf(char16_t const* set, int start) const = 0;
  virtual int indexOf(I_String const& other) const = 0;
  virtual char16_t charAt(int index) const = 0;
  virtual void setCharAt(int index, char ch) = 0;
  virtual void setCharAt(int index, char16_t ch) = 0;

  virtual void addXmlEncoding() = 0;
  virtual void removeXmlEncoding() = 0;
  virtual void addJsonEncoding() = 0;
  virtual void escape(char16_t ch) = 0;
  virtual bool isSingleByte() const = 0;

 protected:
  I_String() = default;
  I_String(I_String const&) {}
  I_String& operator=(I_String const&) { return *this; }
};

// Makes string implementations; every result is a new object owned by the caller.
class I_StringFactory : public I_Unknown {
 public:
  virtual I_String* MakeString(int capacity, char fill, int count) = 0;
  virtual I_String* MakeString(int capacity, char16_t fill, int count) = 0;
  virtual I_String* MakeString(char const* text, int length, I_Converter* converter) = 0;
  virtual I_String* MakeString(char const* text, int length, char const* encoding) = 0;
  virtual I_String* MakeString(char16_t const* text, int length) = 0;
  virtual I_String* MakeString(char16_t const* first, char16_t const* last) = 0;
  virtual I_String* MakeString(char16_t const* text) = 0;
};

}  // namespace tqr
