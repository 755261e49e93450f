#pragma once

// The busy scope (the spinner's counted owner) lives in the controls layer, where form controls and
// dialogs can reach it; this name stays for code that includes it from the shell.
#include "core/controls/busy.h"
