/*
 * Names the icon font's code points once, as compile-time unsigned constants that the glyph
 * helpers take as their code-point argument.
 */
#pragma once

#include <QtGlobal>

namespace tarvik {

// Code points of the icon font (Material Icons), named once for every page.
namespace Icons {
// Each constant is inline constexpr, so every file that includes this header shares one definition
// and can use the value in constant expressions.
inline constexpr uint warning = 0xE002;
inline constexpr uint play = 0xE037;
inline constexpr uint stop = 0xE047;
inline constexpr uint key = 0xE0DA;
inline constexpr uint add = 0xE145;
inline constexpr uint maximize = 0xE158;
inline constexpr uint removeCircle = 0xE15C;
inline constexpr uint save = 0xE161;
inline constexpr uint closeSmall = 0xE16A;
inline constexpr uint restore = 0xE190;
inline constexpr uint success = 0xE1F6;
inline constexpr uint error = 0xE238;
inline constexpr uint upload = 0xE2C3;
inline constexpr uint pack = 0xE2C4;
inline constexpr uint import = 0xE2C6;
inline constexpr uint folder = 0xE2C7;
inline constexpr uint emptyFolder = 0xE2C8;
inline constexpr uint newFolder = 0xE2CC;
inline constexpr uint shield = 0xE32A;
// Values are not kept in ascending order, here or at expandMore below. A new name can go anywhere,
// but finding a free or duplicate value means scanning the whole list.
inline constexpr uint tag = 0xE54E;
inline constexpr uint notice = 0xE33D;
inline constexpr uint brokenImage = 0xE3AD;
inline constexpr uint logOut = 0xE3B3;
inline constexpr uint edit = 0xE3C9;
inline constexpr uint image = 0xE3F4;
inline constexpr uint minimize = 0xE516;
inline constexpr uint dropDown = 0xE5C5;
inline constexpr uint dropUp = 0xE5C7;
// expandMore and expandLess are paired by use, not by value: their values differ by one, with the
// larger listed first.
inline constexpr uint expandMore = 0xE5CF; // pointing down: a closed card opens
inline constexpr uint expandLess = 0xE5CE; // pointing up: an open card closes
inline constexpr uint chevronRight = 0xE5CC;
inline constexpr uint close = 0xE5CD;
inline constexpr uint more = 0xE5D4;
inline constexpr uint refresh = 0xE5D5;
inline constexpr uint rebuild = 0xE863;
inline constexpr uint panel = 0xE871;
inline constexpr uint trash = 0xE872;
inline constexpr uint document = 0xE873;
inline constexpr uint history = 0xE889;
inline constexpr uint home = 0xE88A;
inline constexpr uint info = 0xE88E;
inline constexpr uint infoOutline = 0xE88F;
inline constexpr uint leaf = 0xE892; // a label
inline constexpr uint sites = 0xE894;
inline constexpr uint list = 0xE896;
inline constexpr uint lock = 0xE897;
inline constexpr uint detail = 0xE89E;
inline constexpr uint search = 0xE8B6;
inline constexpr uint settings = 0xE8B8;
inline constexpr uint batch = 0xE8EF;
inline constexpr uint visibility = 0xE8F4;
inline constexpr uint visibilityOff = 0xE8F5;
inline constexpr uint help = 0xE8FD;
inline constexpr uint download = 0xF090;
inline constexpr uint entry = 0xF53F;
inline constexpr uint back = 0xF63A;
inline constexpr uint startupNotice = 0xF889;
// This value is above 0xFFFF, so as a QString character it takes a surrogate pair of two UTF-16
// units rather than one.
inline constexpr uint adminAccount = 0xF07A8;
} // namespace Icons

} // namespace tarvik
