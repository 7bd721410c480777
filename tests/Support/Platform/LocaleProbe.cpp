// A child program for the tests of the dialog programs' locale. It sets its locale as GTK does at its start,
// setlocale(LC_ALL, ""), which fails as a whole when one category names a locale that does not load, and prints
// what it got, one "NAME=value" a line: "setlocale=ok" or "setlocale=failed", the character set ("CODESET"),
// and the locale of each category.

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

int main() {
  const bool ok = ::setlocale(LC_ALL, "") != nullptr;
  std::printf("setlocale=%s\nCODESET=%s\n", ok ? "ok" : "failed", ::nl_langinfo(CODESET));
  const struct {
    int category;
    const char* name;
  } categories[] = {{LC_CTYPE, "LC_CTYPE"},
                    {LC_NUMERIC, "LC_NUMERIC"},
                    {LC_TIME, "LC_TIME"},
                    {LC_COLLATE, "LC_COLLATE"},
                    {LC_MONETARY, "LC_MONETARY"},
                    {LC_MESSAGES, "LC_MESSAGES"},
                    {LC_PAPER, "LC_PAPER"},
                    {LC_NAME, "LC_NAME"},
                    {LC_ADDRESS, "LC_ADDRESS"},
                    {LC_TELEPHONE, "LC_TELEPHONE"},
                    {LC_MEASUREMENT, "LC_MEASUREMENT"},
                    {LC_IDENTIFICATION, "LC_IDENTIFICATION"}};
  for (const auto& category : categories)
    std::printf("%s=%s\n", category.name, ::setlocale(category.category, nullptr));
  return 0;
}
