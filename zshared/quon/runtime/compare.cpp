#include "zshared/quon/runtime/compare.h"

#include <cmath>
#include <cstring>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"

namespace quon {

using namespace internal;

namespace {

bool is_number(ObjectType t) {
  return t == ObjectType::INTEGER || t == ObjectType::FLOAT;
}

long double number_of(object_value const* p) {
  if (p->type() == ObjectType::FLOAT) return static_cast<object_value_float const*>(p)->value();
  auto const* i = static_cast<object_value_integer const*>(p);
  return i->is_unsigned() ? static_cast<long double>(i->bits()) : static_cast<long double>(i->value());
}

int sign_of(int64_t c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_integers(object_value_integer const* a, object_value_integer const* b) {
  bool an = !a->is_unsigned() && a->value() < 0, bn = !b->is_unsigned() && b->value() < 0;
  if (an != bn) return an ? -1 : 1;
  if (an) return sign_of(a->value() < b->value() ? -1 : (a->value() > b->value() ? 1 : 0));
  return a->bits() < b->bits() ? -1 : (a->bits() > b->bits() ? 1 : 0);
}

int compare_numbers(object_value const* a, object_value const* b) {
  if (a->type() == ObjectType::INTEGER && b->type() == ObjectType::INTEGER)
    return compare_integers(static_cast<object_value_integer const*>(a),
                            static_cast<object_value_integer const*>(b));
  long double x = number_of(a), y = number_of(b);
  if (std::isnan(x) || std::isnan(y)) return unordered_comparison;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_sequences(Any const* a, unsigned na, Any const* b, unsigned nb) {
  unsigned n = na < nb ? na : nb;
  for (unsigned i = 0; i < n; ++i) {
    int c = internal::compare_objects_value(a[i], b[i]);
    if (c != 0) return c;
  }
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

uint64_t hash_double(double d) {
  if (std::isfinite(d) && d == std::trunc(d)) {
    if (d >= -9223372036854775808.0 && d < 0) return mix(static_cast<uint64_t>(static_cast<int64_t>(d)));
    if (d >= 0 && d < 18446744073709551616.0) return mix(static_cast<uint64_t>(d));
  }
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return mix(bits);
}

}  // namespace

int internal::compare_objects_value(Any const& a, Any const& b) {
  object_value const* p = a.get();
  object_value const* q = b.get();
  if (p == q) return 0;
  ObjectType tp = p ? p->type() : ObjectType::NONE;
  ObjectType tq = q ? q->type() : ObjectType::NONE;
  if (is_number(tp) && is_number(tq)) return compare_numbers(p, q);
  if (tp != tq) return unordered_comparison;
  switch (tp) {
    case ObjectType::NONE:
    case ObjectType::UNDEFINED:
      return 0;
    case ObjectType::BOOLEAN: {
      bool x = static_cast<object_value_boolean const*>(p)->value();
      bool y = static_cast<object_value_boolean const*>(q)->value();
      return x == y ? 0 : (x ? 1 : -1);
    }
    case ObjectType::STRING:
      return sign_of(
          static_cast<object_value_string const*>(p)->compare(*static_cast<object_value_string const*>(q)));
    case ObjectType::BYTE_ARRAY: {
      auto const* x = static_cast<object_value_byte_array const*>(p);
      auto const* y = static_cast<object_value_byte_array const*>(q);
      uint32_t n = x->length() < y->length() ? x->length() : y->length();
      int c = n ? std::memcmp(x->data(), y->data(), n) : 0;
      if (c) return c < 0 ? -1 : 1;
      return x->length() < y->length() ? -1 : (x->length() > y->length() ? 1 : 0);
    }
    case ObjectType::TUPLE: {
      auto const* x = static_cast<object_value_tuple const*>(p);
      auto const* y = static_cast<object_value_tuple const*>(q);
      return compare_sequences(x->items(), x->length(), y->items(), y->length());
    }
    case ObjectType::LIST: {
      auto xs = static_cast<object_value_list const*>(p)->snapshot();
      auto ys = static_cast<object_value_list const*>(q)->snapshot();
      return compare_sequences(xs.data(), xs.size(), ys.data(), ys.size());
    }
    default:
      return unordered_comparison;  // identity was tested above
  }
}

uint64_t hash_of_any(Any const& value) {
  object_value const* p = value.get();
  if (!p) return mix(0x4e6f6e65);  // None
  switch (p->type()) {
    case ObjectType::NONE:
      return mix(0x4e6f6e65);
    case ObjectType::UNDEFINED:
      return mix(0x556e6466);
    case ObjectType::BOOLEAN:
      return mix(static_cast<object_value_boolean const*>(p)->value() ? 0x54727565 : 0x46616c73);
    case ObjectType::INTEGER: {
      auto const* i = static_cast<object_value_integer const*>(p);
      return mix(i->bits());
    }
    case ObjectType::FLOAT:
      return hash_double(static_cast<object_value_float const*>(p)->value());
    case ObjectType::STRING:
      return static_cast<object_value_string const*>(p)->hash();
    case ObjectType::BYTE_ARRAY: {
      auto const* b = static_cast<object_value_byte_array const*>(p);
      uint64_t h = 0xcbf29ce484222325ull;
      for (uint32_t i = 0; i < b->length(); ++i) {
        h ^= static_cast<unsigned char>(b->data()[i]);
        h *= 0x100000001b3ull;
      }
      return h;
    }
    case ObjectType::TUPLE: {
      auto const* t = static_cast<object_value_tuple const*>(p);
      uint64_t h = mix(t->length());
      for (unsigned i = 0; i < t->length(); ++i) h = mix(h ^ hash_of_any(t->items()[i]));
      return h;
    }
    default:
      return mix(reinterpret_cast<uintptr_t>(p));
  }
}

uint64_t hash_of(I_Immutable const& value) {
  return hash_of_any(value);
}

}  // namespace quon
