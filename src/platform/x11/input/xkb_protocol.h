#pragma once

// The XCB binding of the XKB protocol. Its header names a structure field `explicit`, a C++
// keyword (libxcb 1.15); the field is renamed while the header is read.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
