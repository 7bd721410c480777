#pragma once
// The environment a helper dialog program (the file chooser, message boxes) is started with: its scale for the
// screen (DialogScale.h), its locale, and the window system it draws on.
//
// The locale: such a program prints a chosen path and reads its texts in its locale's character set, and it
// sets its locale with setlocale(LC_ALL, "") (GTK does), which is all or nothing: should one category name a
// locale this system lacks (a LANG passed on by ssh from another machine, a minimal install), the call fails
// and the program stays in "C", ASCII. A name beyond ASCII then comes back with "?" in place of its letters, a
// different name, and a text beyond ASCII is refused. So the program's character type is a UTF-8 locale, a
// category whose locale does not load gets that UTF-8 locale, and every category whose locale loads keeps it
// (the language of its buttons above all). The editor's own locale is left as it is.
//
// The window system: on a Wayland desktop the editor's windows are X11 ones (through Xwayland), while a GTK
// program prefers Wayland. A dialog there would be a window of another display, which no X11 owner can hold:
// a dialog over an X11 owner is told to draw on X11 too.
//
// Threads: any (reads the environment, which nothing changes while the editor runs).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QZ::Platform {

// The UTF-8 locales a dialog program's character type is taken from, the first this system has: the C
// library's own UTF-8 locale first, then the editor's language in UTF-8, then kDialogFallbackLocale.
inline constexpr const char* kDialogLocale = "C.UTF-8";
inline constexpr const char* kDialogFallbackLocale = "en_US.UTF-8";

// What a locale name gives the categories of a mask (LC_CTYPE_MASK, LC_ALL_MASK, ...) on this system.
enum class LocaleSupport { kMissing, kLoads, kLoadsUtf8 };
// kLoadsUtf8 only for a mask with LC_CTYPE_MASK whose character set is UTF-8.
using LocaleLookup = std::function<LocaleSupport(int categoryMask, const std::string& name)>;

// The C library's answer (newlocale), as a child with the editor's LOCPATH would get it.
LocaleSupport LookUpLocale(int categoryMask, const std::string& name);

// The "NAME=value" entries after which a dialog program's setlocale(LC_ALL, "") loads, with a UTF-8 character
// type where this system has a UTF-8 locale. A category resolves as in the C library (LC_ALL, else its own
// variable, else LANG, else "C"; an empty variable counts as unset). The character type gets a UTF-8 locale
// unless it resolves to a UTF-8 one that loads; any other category keeps its locale where that loads and gets the
// UTF-8 locale where not ("C" where the system has no UTF-8 locale, so that the call still succeeds). When LC_ALL
// was set (it would override every category) it is emptied and its value passed on as LANG and as each other LC_
// variable the editor has. A LANG that does not load is replaced by the locale a missing category gets. None
// when every category already resolves as it should.
std::vector<std::string> DialogLocaleEnvironment(const LocaleLookup& lookup = LookUpLocale);

// The "NAME=value" entries a dialog program over an owner window is started with: DialogScaleEnvironment for
// the dialogs' screen density, DialogLocaleEnvironment, and GDK_BACKEND=x11 when the owner is an X11 window
// (ownerX11Window: its id; 0 for no owner or one without an X11 id, which changes nothing). The entries
// replace the inherited variables of the same name.
std::vector<std::string> DialogProgramEnvironment(std::uint64_t ownerX11Window);

} // namespace QZ::Platform
