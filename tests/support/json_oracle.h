#pragma once

// The library's own reading of JSON: what the application's reader is checked against, by the
// tests and by the fuzzer.

#include "core/base/json.h"
#include "core/base/json_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Equal values of equal kinds all the way down, without recursion (the library's == takes 1 and
// 1u, 1 and 1.0, -0.0 and 0.0 alike). Decimals are compared bit for bit.
inline bool sameValue(const tarvik::Json &a, const tarvik::Json &b)
{
  std::vector<std::pair<const tarvik::Json *, const tarvik::Json *>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->type() != y->type() || x->size() != y->size())
      return false;
    if (x->is_object()) {
      for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
        if (i.key() != j.key())
          return false;
        pending.emplace_back(&i.value(), &j.value());
      }
    } else if (x->is_array()) {
      for (size_t i = 0; i < x->size(); ++i)
        pending.emplace_back(&(*x)[i], &(*y)[i]);
    } else if (x->is_number_float()) {
      if (std::bit_cast<std::uint64_t>(x->get<double>()) != std::bit_cast<std::uint64_t>(y->get<double>()))
        return false;
    } else if (*x != *y) {
      return false;
    }
  }
  return true;
}

// The library's reading with the same nesting bound, and whether the text is its compact form.
inline tarvik::JsonRead libraryRead(const std::string &text)
{
  using tarvik::Json;
  int deepest = 0;
  const auto within = [&](int depth, Json::parse_event_t event, Json &) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
      deepest = std::max(deepest, depth + 1);
    return true;
  };
  Json value = Json::parse(text, within, false);
  if (deepest > tarvik::kMaxJsonDepth)
    value = Json(Json::value_t::discarded);
  const bool compact = !value.is_discarded() && value.dump() == text;
  return tarvik::JsonRead{std::move(value), compact};
}
