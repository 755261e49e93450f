/*
 * Keeps id lists inside option maps, comparing entries as integers, and stores whole numbers in
 * integer form.
 */
#include "media/option_lists.h"

#include <cmath>

namespace tarvik {

bool listHolds(const Json &list, qint64 id)
{
  if (!list.is_array())
    return false;
  for (const Json &item : list)
    if (jsonNumberToInt(item) == id)
      return true;
  return false;
}

void setListHolds(Json &list, qint64 id, bool holds)
{
  // A missing or non-array value is replaced by an empty array, so the list is an array from here
  // on.
  if (!list.is_array())
    list = Json::array();
  if (holds) {
    if (!listHolds(list, id))
      list.push_back(id);
    return;
  }
  // Every matching entry is removed, not only the first.
  for (auto it = list.begin(); it != list.end();) {
    if (jsonNumberToInt(*it) == id)
      it = list.erase(it);
    else
      ++it;
  }
}

Json wholeNumberValue(double value)
{
  // The bound stays below 2^53, where doubles hold integers exactly; 5.0 is stored as 5, while 2.5
  // stays a double.
  if (std::floor(value) == value && std::fabs(value) < 9e15)
    return qint64(value);
  return value;
}

} // namespace tarvik
