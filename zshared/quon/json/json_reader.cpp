// The JSON reader: one pass over the UTF-8 bytes, open containers on a stack
// of their own (nesting costs memory, never call depth), lenient about
// commas and colons, and blind to whatever follows the first whole value.
#include <locale.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <vector>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/json/json.h"

namespace quon::internal {

namespace {

// Numbers are read in the "C" locale whatever the process's locale is.
locale_t json_number_locale() {
  static locale_t const c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

struct json_failure {
  char const* text;
  bool located;
  std::size_t offset;
};

class json_reader {
 public:
  explicit json_reader(std::string text) : m_text(std::move(text)), m_at(m_text.c_str()) {}

  Union<Any, Computed<Any>, Error> run() {
    try {
      return read();
    } catch (json_failure const& failure) {
      if (!failure.located) return Error(String(failure.text));
      return Error(String("{} at {}").arg(String(failure.text), Any(static_cast<long long>(failure.offset))));
    }
  }

 private:
  struct open_container {
    Any value;
    bool is_object;
    String key;  // the member name waiting for its value; empty otherwise
  };

  [[noreturn]] void fail(char const* text) const { throw json_failure{text, false, 0}; }
  [[noreturn]] void fail_at(char const* text, char const* where) const {
    throw json_failure{text, true, static_cast<std::size_t>(where - m_text.c_str())};
  }
  bool starts_with(char const* word) const {
    for (std::size_t i = 0; word[i]; ++i)
      if (m_at[i] != word[i]) return false;
    return true;
  }

  Any read() {
    for (;;) {
      if (*m_at == 0) fail("Unexpected end of data.");
      while (*m_at != 0 && static_cast<unsigned char>(*m_at) < 0x80 &&
             std::isspace(static_cast<unsigned char>(*m_at)))
        ++m_at;
      if (*m_at == 0) fail("Unexpected end of data.");
      Any value;
      char c = *m_at;
      if (c == '-' || (c >= '0' && c <= '9')) {
        char* end = nullptr;
        double number = strtod_l(m_at, &end, json_number_locale());
        if (end == m_at) fail("Expected number");
        m_at = end;
        value = Any(number);
      } else if (starts_with("false")) {
        value = Any(false);
        m_at += 5;
      } else if (starts_with("null")) {
        value = None::value();
        m_at += 4;
      } else if (starts_with("true")) {
        value = Any(true);
        m_at += 4;
      } else {
        ++m_at;
        switch (c) {
          case '"':
            value = read_string();
            break;
          case ',':
            if (!m_open.empty() && m_open.back().key.length() > 0) fail_at("Expected property value", m_at);
            continue;
          case ':':
            if (m_open.empty() || m_open.back().key.length() == 0)
              fail_at("Expected property name or '}'", m_at);
            continue;
          case '[':
            m_open.push_back({JsonArray(), false, String()});
            continue;
          case '{':
            m_open.push_back({JsonObject(), true, String()});
            continue;
          case ']':
            if (m_open.empty() || m_open.back().is_object) fail_at("Unexpected character", m_at);
            value = m_open.back().value;
            m_open.pop_back();
            break;
          case '}':
            if (m_open.empty() || !m_open.back().is_object || m_open.back().key.length() > 0)
              fail_at("Unexpected character", m_at);
            value = m_open.back().value;
            m_open.pop_back();
            break;
          default:
            fail_at("Expected property name or '}'", m_at);
        }
      }
      if (m_open.empty()) return value;
      open_container& inner = m_open.back();
      if (!inner.is_object) {
        static_cast<void>(List_Generic(inner.value).append(value));
      } else if (inner.key.length() == 0) {
        if (!value.is_kind(ObjectType::STRING)) fail_at("Expected key", m_at);
        if (String(value).length() == 0) fail_at("Expected non-empty key", m_at);
        inner.key = String(value);
      } else {
        static_cast<void>(JsonObject(inner.value).set(inner.key, value));
        inner.key = String();
      }
    }
  }

  // From just past the opening quote to just past the closing one.
  Any read_string() {
    std::string decoded;
    for (;;) {
      unsigned char b = static_cast<unsigned char>(*m_at);
      if (b == 0) fail("Unexpected end of data.");
      if (b == '"') {
        ++m_at;
        return String::fromUtf8(decoded.data(), static_cast<int>(decoded.size()));
      }
      if (b >= 0x01 && b <= 0x1F) fail_at("Invalid string literal", m_at);
      if (b != '\\') {
        decoded += static_cast<char>(b);
        ++m_at;
        continue;
      }
      ++m_at;
      switch (*m_at) {
        case '"':
        case '/':
        case '\\':
          decoded += *m_at;
          break;
        case 'b':
          decoded += '\b';
          break;
        case 'f':
          decoded += '\f';
          break;
        case 'n':
          decoded += '\n';
          break;
        case 'r':
          decoded += '\r';
          break;
        case 't':
          decoded += '\t';
          break;
        case 'u':
          append_code_point(decoded);
          continue;
        default:
          fail_at("Bad escaped character", m_at);
      }
      ++m_at;
    }
  }

  // The four hexadecimal digits after "\u", written as UTF-8; each escape
  // stands alone, a surrogate pair included.
  void append_code_point(std::string& out) {
    unsigned c = 0;
    for (int i = 1; i <= 4; ++i) {
      unsigned char d = static_cast<unsigned char>(m_at[i]);
      if (!std::isxdigit(d)) fail_at("Bad unicode escape", m_at + i);
      c = c * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : (std::tolower(d) - 'a' + 10));
    }
    m_at += 5;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string m_text;
  char const* m_at;
  std::vector<open_container> m_open;
};

}  // namespace

Union<Any, Computed<Any>, Error> parse_json(std::string text) {
  return json_reader(std::move(text)).run();
}

}  // namespace quon::internal
