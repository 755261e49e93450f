#pragma once

// Substring search over the texts of many rows at once, for the stand-in's in-memory list copies
// (the websites', the articles', the keywords'): one buffer, one pass per word.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standin {

// The slot of no row: an entry of a text store that a newer text replaced.
inline constexpr quint32 kNoSlot = 0xFFFFFFFF;

inline QByteArray asciiLower(QByteArray utf8)
{
  // Bytes of multi-byte UTF-8 sequences are never ASCII, so this touches only ASCII letters.
  for (char &c : utf8)
    if (c >= 'A' && c <= 'Z')
      c = char(c + ('a' - 'A'));
  return utf8;
}

// The first place at or after `from` where `needle` (not empty) starts, or `end`. Sixteen places
// are tried at a time for its first and last bytes together; the rest is compared only there.
inline const char *findNext(const char *from, const char *end, const QByteArray &needle)
{
  const qsizetype n = needle.size();
  if (end - from < n)
    return end;
#if defined(__SSE2__)
  if (n >= 2) {
    const char *const lastStart = end - n;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    for (; lastStart - from >= 15; from += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + n - 1));
      auto candidates =
          unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
      for (; candidates != 0; candidates &= candidates - 1) {
        const char *at = from + std::countr_zero(candidates);
        if (std::memcmp(at + 1, needle.constData() + 1, size_t(n - 2)) == 0)
          return at;
      }
    }
  }
#endif
  const void *found = memmem(from, size_t(end - from), needle.constData(), size_t(n));
  return found ? static_cast<const char *>(found) : end;
}

// The texts of many rows in one buffer (each row's first text, then its second, such as a website's
// domains and its title), so that a word is looked for once over all of them. A row's new text
// goes at the end; its old one is left as a gap until the gaps outweigh the texts.
class TextStore {
public:
  quint32 add(quint32 slot, const QByteArray &first, const QByteArray &second)
  {
    m_entries.push_back({quint32(m_text.size()), quint32(first.size()), quint32(second.size()), slot});
    m_text += first;
    m_text += second;
    return quint32(m_entries.size() - 1);
  }

  void drop(quint32 entry)
  {
    Entry &e = m_entries[entry];
    m_gaps += e.first + e.second;
    e.slot = kNoSlot;
  }

  // Calls `found(slot)` once for each row whose first or second text holds `needle` (never across the two).
  template <typename Found>
  void find(const QByteArray &needle, Found found) const
  {
    if (needle.isEmpty()) {
      for (const Entry &e : m_entries)
        if (e.slot != kNoSlot)
          found(e.slot);
      return;
    }
    const char *const begin = m_text.constData();
    const char *const end = begin + m_text.size();
    const auto length = quint32(needle.size());
    size_t e = 0;
    for (const char *at = begin;;) {
      const char *hit = findNext(at, end, needle);
      if (hit == end)
        return;
      const auto offset = quint32(hit - begin);
      // Hits come in the order of the buffer, and so do the entries.
      while (e + 1 < m_entries.size() && m_entries[e + 1].at <= offset)
        ++e;
      const Entry &entry = m_entries[e];
      const quint32 from = offset - entry.at;
      const quint32 to = from + length;
      const bool inside = to <= entry.first || (from >= entry.first && to <= entry.first + entry.second);
      if (entry.slot != kNoSlot && inside)
        found(entry.slot);
      if (entry.slot == kNoSlot || inside) // nothing more to learn from this row
        at = e + 1 < m_entries.size() ? begin + m_entries[e + 1].at : end;
      else
        at = hit + 1;
    }
  }

  // Whether the first or the second text of `entry` holds `needle` (never across the two).
  bool holds(quint32 entry, const QByteArray &needle) const
  {
    const Entry &e = m_entries[entry];
    const char *const at = m_text.constData() + e.at;
    const auto within = [&needle](const char *from, quint32 length) {
      return needle.size() <= qsizetype(length) && findNext(from, from + length, needle) != from + length;
    };
    return needle.isEmpty() || within(at, e.first) || within(at + e.first, e.second);
  }

  // The first and the second text of `entry`, as they were added.
  QByteArrayView first(quint32 entry) const
  {
    const Entry &e = m_entries[entry];
    return QByteArrayView(m_text.constData() + e.at, e.first);
  }
  QByteArrayView second(quint32 entry) const
  {
    const Entry &e = m_entries[entry];
    return QByteArrayView(m_text.constData() + e.at + e.first, e.second);
  }

  bool wantsCompacting() const { return m_gaps > (1 << 20) && m_gaps > m_text.size() / 2; }

  // The same texts without the gaps; `moved(slot, entry)` tells each row its new entry.
  template <typename Moved>
  TextStore compacted(Moved moved) const
  {
    TextStore store;
    store.m_text.reserve(m_text.size() - m_gaps);
    for (const Entry &e : m_entries)
      if (e.slot != kNoSlot)
        moved(e.slot, store.add(e.slot, m_text.mid(e.at, e.first), m_text.mid(e.at + e.first, e.second)));
    return store;
  }

private:
  struct Entry {
    quint32 at;    // where the row's text starts in m_text
    quint32 first; // its lengths in bytes
    quint32 second;
    quint32 slot; // kNoSlot: a gap
  };
  QByteArray m_text;
  std::vector<Entry> m_entries;
  qsizetype m_gaps = 0;
};

} // namespace standin
