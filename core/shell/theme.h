#pragma once

// The theme (colours, fonts, icon glyphs) lives in the controls layer, where form controls and
// dialogs can reach it; this name stays for code that includes it from the shell.
#include "core/controls/theme.h"
