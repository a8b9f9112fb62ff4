// Real fonts under names the tests need: copies of DejaVu Sans renamed at test time (with
// fontTools, through rename_font.py) and loaded as application fonts for the rest of the process.
#pragma once

#include <QChar>
#include <QString>

#include <string>

namespace quelton::testing {

// A family name of 34 ASCII bytes, longer than the font record keeps.
QString longLatinFamily();
// A family name of 16 Japanese characters (48 bytes in UTF-8), longer than the record keeps.
QString longJapaneseFamily();

// Loads a copy of DejaVu Sans whose family is `family`, with `vendor` (up to four characters,
// which fontconfig reports as the foundry) when given, and returns the family name the font
// database knows it by. The same request loads once per process. Throws std::runtime_error
// when the copy cannot be made or loaded.
QString loadRenamedDejaVuSans(const QString& family, const QString& vendor = {});

// Loads a copy of DejaVu Sans named `family` whose only kerning moves `right` by `units` (in
// font units, 2048 to the em) after `left`, and returns the family name the font database
// knows it by. Loads and throws as loadRenamedDejaVuSans does.
QString loadDejaVuSansKerningOnePair(const QString& family, QChar left, QChar right, int units);

// The family's name as the font file gives it back at the next start: written into the font
// record, which keeps at most 31 bytes of it, and read out again.
std::string storedName(const QString& family);

} // namespace quelton::testing
