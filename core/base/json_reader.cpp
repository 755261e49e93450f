#include "core/base/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

using uchar = unsigned char;

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

int hexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string &out, char32_t code)
{
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// Objects up to this many keys look a repeated key up by walking them; larger ones keep an index,
// so that an answer with 100,000 keys in one object is not read in quadratic time.
constexpr size_t kWalkedKeys = 24;

class Reader {
public:
  Reader(std::string_view text, int maxDepth) : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth)
  {
  }

  JsonRead read()
  {
    if (m_p != m_end && uchar(*m_p) == 0xEF) {
      if (m_end - m_p < 3 || uchar(m_p[1]) != 0xBB || uchar(m_p[2]) != 0xBF)
        return refused();
      m_p += 3;
      m_compact = false;
    }
    Json value;
    if (!readValue(value, 0))
      return refused();
    skipBlanks();
    // The library takes a NUL byte after the value for the end of the text.
    if (m_p != m_end && *m_p == '\0')
      m_p = m_end, m_compact = false;
    if (m_p != m_end)
      return refused();
    return JsonRead{std::move(value), m_compact};
  }

private:
  static JsonRead refused() { return JsonRead{Json(Json::value_t::discarded), false}; }

  void skipBlanks()
  {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
      ++m_p;
      m_compact = false;
    }
  }

  bool readValue(Json &out, int depth)
  {
    skipBlanks();
    if (m_p == m_end)
      return false;
    switch (*m_p) {
    case '{':
      return readObject(out, depth + 1);
    case '[':
      return readArray(out, depth + 1);
    case '"': {
      std::string text;
      if (!readString(text))
        return false;
      out = Json(std::move(text));
      return true;
    }
    case 't':
      return readWord("true", Json(true), out);
    case 'f':
      return readWord("false", Json(false), out);
    case 'n':
      return readWord("null", Json(nullptr), out);
    default:
      return readNumber(out);
    }
  }

  bool readWord(std::string_view word, Json value, Json &out)
  {
    if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
      return false;
    m_p += word.size();
    out = std::move(value);
    return true;
  }

  // After the value's separator: true at the closing bracket (passed), false at anything but ','.
  bool atClose(char close, bool &failed)
  {
    skipBlanks();
    failed = false;
    if (m_p != m_end && *m_p == ',') {
      ++m_p;
      return false;
    }
    if (m_p != m_end && *m_p == close) {
      ++m_p;
      return true;
    }
    failed = true;
    return true;
  }

  // Containers are gathered on a stack shared by every level and moved into a map or list of their
  // exact size at the end: a growing map of the library copies its values whole (its keys are
  // const, so a pair cannot be moved), nested objects included.
  bool readArray(Json &out, int depth)
  {
    if (depth > m_maxDepth)
      return false;
    ++m_p;
    skipBlanks();
    if (m_p != m_end && *m_p == ']') {
      ++m_p;
      out = Json(Json::value_t::array);
      return true;
    }
    const size_t base = m_items.size();
    for (;;) {
      Json item;
      if (!readValue(item, depth))
        return false;
      m_items.push_back(std::move(item));
      bool failed = false;
      if (atClose(']', failed)) {
        if (failed)
          return false;
        break;
      }
    }
    out = Json(Json::value_t::array);
    auto &items = out.get_ref<Json::array_t &>();
    items.reserve(m_items.size() - base);
    std::move(m_items.begin() + ptrdiff_t(base), m_items.end(), std::back_inserter(items));
    m_items.resize(base);
    return true;
  }

  bool readObject(Json &out, int depth)
  {
    if (depth > m_maxDepth)
      return false;
    ++m_p;
    skipBlanks();
    if (m_p != m_end && *m_p == '}') {
      ++m_p;
      out = Json(Json::value_t::object);
      return true;
    }
    const size_t base = m_fields.size();
    std::unordered_map<std::string, size_t> index;
    for (;;) {
      skipBlanks();
      if (m_p == m_end || *m_p != '"')
        return false;
      std::string key;
      if (!readString(key))
        return false;
      skipBlanks();
      if (m_p == m_end || *m_p != ':')
        return false;
      ++m_p;
      Json value;
      if (!readValue(value, depth))
        return false;
      // A key given again keeps its first place and takes the last value, as the library's map does.
      const size_t count = m_fields.size() - base;
      size_t known = count;
      if (count < kWalkedKeys) {
        for (size_t i = 0; i < count; ++i)
          if (m_fields[base + i].first == key) {
            known = i;
            break;
          }
      } else {
        if (index.empty())
          for (size_t i = 0; i < count; ++i)
            index.emplace(m_fields[base + i].first, i);
        const auto found = index.find(key);
        if (found != index.end())
          known = found->second;
        else
          index.emplace(key, count);
      }
      if (known < count) {
        m_compact = false;
        m_fields[base + known].second = std::move(value);
      } else {
        m_fields.emplace_back(std::move(key), std::move(value));
      }
      bool failed = false;
      if (atClose('}', failed)) {
        if (failed)
          return false;
        break;
      }
    }
    out = Json(Json::value_t::object);
    auto &fields = out.get_ref<Json::object_t &>();
    fields.reserve(m_fields.size() - base);
    for (size_t i = base; i < m_fields.size(); ++i)
      fields.emplace_back(std::move(m_fields[i].first), std::move(m_fields[i].second));
    m_fields.resize(base);
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes at m_p (no overlong forms, no surrogates,
  // nothing past U+10FFFF), as the library accepts them.
  bool skipMultiByte()
  {
    const uchar lead = uchar(*m_p);
    const auto within = [&](ptrdiff_t at, uchar low, uchar high) {
      return m_end - m_p > at && uchar(m_p[at]) >= low && uchar(m_p[at]) <= high;
    };
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
      length = within(1, 0x80, 0xBF) ? 2 : 0;
    else if (lead == 0xE0)
      length = within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
      length = within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    else if (lead == 0xED)
      length = within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    else if (lead == 0xF0)
      length = within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    else if (lead >= 0xF1 && lead <= 0xF3)
      length = within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    else if (lead == 0xF4)
      length = within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    m_p += length;
    return length != 0;
  }

  // Four hex digits after "\u" at m_p (which points at the 'u'); -1 when they are not there.
  int readCodeUnit(bool &lowerCase)
  {
    if (m_end - m_p < 5)
      return -1;
    int code = 0;
    for (int i = 1; i <= 4; ++i) {
      const int digit = hexValue(m_p[i]);
      if (digit < 0)
        return -1;
      lowerCase = lowerCase && !(m_p[i] >= 'A' && m_p[i] <= 'F');
      code = code * 16 + digit;
    }
    m_p += 5;
    return code;
  }

  bool readEscape(std::string &out)
  {
    ++m_p;
    if (m_p == m_end)
      return false;
    const char c = *m_p;
    switch (c) {
    case '"':
    case '\\':
      out += c;
      ++m_p;
      return true;
    case '/':
      out += c;
      ++m_p;
      m_compact = false; // the writer leaves '/' as it is
      return true;
    case 'b':
      out += '\b';
      ++m_p;
      return true;
    case 'f':
      out += '\f';
      ++m_p;
      return true;
    case 'n':
      out += '\n';
      ++m_p;
      return true;
    case 'r':
      out += '\r';
      ++m_p;
      return true;
    case 't':
      out += '\t';
      ++m_p;
      return true;
    case 'u':
      break;
    default:
      return false;
    }
    bool lowerCase = true;
    const int unit = readCodeUnit(lowerCase);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
      return false;
    char32_t code = char32_t(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
        return false;
      ++m_p;
      const int low = readCodeUnit(lowerCase);
      if (low < 0xDC00 || low > 0xDFFF)
        return false;
      code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
    // The writer spells out only control characters that have no short escape, in lower case.
    const bool written = code <= 0x1F && code != '\b' && code != '\t' && code != '\n' && code != '\f' && code != '\r';
    if (!written || !lowerCase)
      m_compact = false;
    appendUtf8(out, code);
    return true;
  }

  bool readString(std::string &out)
  {
    ++m_p;
    const char *run = m_p;
    for (;;) {
      if (m_p == m_end)
        return false;
      const uchar c = uchar(*m_p);
      if (c == '"') {
        out.append(run, m_p);
        ++m_p;
        return true;
      }
      if (c == '\\') {
        out.append(run, m_p);
        if (!readEscape(out))
          return false;
        run = m_p;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++m_p;
      } else if (!skipMultiByte()) {
        return false;
      }
    }
  }

  bool readNumber(Json &out)
  {
    const char *start = m_p;
    const bool negative = *m_p == '-';
    if (negative)
      ++m_p;
    if (m_p == m_end || !isDigit(*m_p))
      return false;
    if (*m_p == '0')
      ++m_p;
    else
      while (m_p != m_end && isDigit(*m_p))
        ++m_p;
    bool whole = true;
    if (m_p != m_end && *m_p == '.') {
      whole = false;
      ++m_p;
      if (m_p == m_end || !isDigit(*m_p))
        return false;
      while (m_p != m_end && isDigit(*m_p))
        ++m_p;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      whole = false;
      ++m_p;
      if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
        ++m_p;
      if (m_p == m_end || !isDigit(*m_p))
        return false;
      while (m_p != m_end && isDigit(*m_p))
        ++m_p;
    }
    const std::string_view token(start, size_t(m_p - start));
    if (whole) {
      // Whole numbers that fit are integers, unsigned unless negative; others become reals.
      if (negative) {
        std::int64_t value = 0;
        if (std::from_chars(start, m_p, value).ec == std::errc()) {
          out = Json(value);
          if (token == "-0")
            m_compact = false;
          return true;
        }
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(start, m_p, value).ec == std::errc()) {
          out = Json(value);
          return true;
        }
      }
    }
    double real = 0;
    const auto [end, error] = std::from_chars(start, m_p, real);
    if (error == std::errc() && end == m_p && std::isfinite(real)) {
      out = Json(real);
    } else {
      // Past the range of a double either way: the library's own reading decides (it refuses an
      // overflow and takes an underflow as the nearest value it can hold).
      Json alone = Json::parse(token, nullptr, false);
      if (alone.is_discarded())
        return false;
      out = std::move(alone);
    }
    if (m_compact && out.dump() != token)
      m_compact = false;
    return true;
  }

  std::vector<std::pair<std::string, Json>> m_fields;
  std::vector<Json> m_items;
  const char *m_p;
  const char *const m_end;
  const int m_maxDepth;
  bool m_compact = true;
};

} // namespace

JsonRead readJson(std::string_view text, int maxDepth)
{
  return Reader(text, maxDepth).read();
}

} // namespace tarvik
