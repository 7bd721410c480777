#pragma once
// The environment a helper dialog program (the file chooser, message boxes) is started with: its scale for the
// screen (DialogScale.h), its locale, and the window system it draws on.
//
// The locale: such a program prints a chosen path and reads its texts in its locale's character set. In a
// locale that is not UTF-8 ("C", the default of a bare session) a name beyond ASCII comes back with "?" in
// place of its letters: a different name. The program's character type is then a UTF-8 locale; every other
// category (the language of its buttons above all) stays the one the editor runs in, and the editor's own
// locale is left as it is.
//
// The window system: on a Wayland desktop the editor's windows are X11 ones (through Xwayland), while a GTK
// program prefers Wayland. A dialog there would be a window of another display, which no X11 owner can hold:
// a dialog over an X11 owner is told to draw on X11 too.
//
// Threads: any (reads the environment, which nothing changes while the editor runs).

#include <cstdint>
#include <string>
#include <vector>

namespace QZ::Platform {

// The UTF-8 locales a dialog program's character type is taken from, the first this system has: the C
// library's own UTF-8 locale first, then (DialogLocaleEnvironment) the editor's language in UTF-8, then
// kDialogFallbackLocale.
inline constexpr const char* kDialogLocale = "C.UTF-8";
inline constexpr const char* kDialogFallbackLocale = "en_US.UTF-8";

// The "NAME=value" entries that give a dialog program a UTF-8 character type and keep every other category of
// the editor's locale. None when the character type it inherits (LC_ALL, else LC_CTYPE, else LANG; an empty
// variable counts as unset) is a UTF-8 one this system has, or when the system has no UTF-8 locale at all.
// Else LC_CTYPE set to a UTF-8 locale; and when LC_ALL was set (it would override LC_CTYPE), LC_ALL emptied
// and its value passed on as LANG and as each other LC_ variable the editor has, so that every other category
// resolves to LC_ALL's value as in the editor.
std::vector<std::string> DialogLocaleEnvironment();

// The "NAME=value" entries a dialog program over an owner window is started with: DialogScaleEnvironment for
// the dialogs' screen density, DialogLocaleEnvironment, and GDK_BACKEND=x11 when the owner is an X11 window
// (ownerX11Window: its id; 0 for no owner or one without an X11 id, which changes nothing). The entries
// replace the inherited variables of the same name.
std::vector<std::string> DialogProgramEnvironment(std::uint64_t ownerX11Window);

} // namespace QZ::Platform
