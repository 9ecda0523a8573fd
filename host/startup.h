#pragma once
// The program's start-up: settings, folders, automation server, windows, loop.
int QzMain(int argc, char** argv);

// Makes every conversion between numbers and text that uses the process
// defaults write and read "." as the decimal separator, whatever the locale:
// Qt's default locale, the C library's numeric locale (printf, strtod) and
// the C++ global locale (streams).
void SetProcessDecimalSeparator();

// The status the program ends with when it needs a display (its windows)
// and none can be reached; it says so in Polish on its error output.
constexpr int kBezEkranu = 2;
