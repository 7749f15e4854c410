// Feeds arbitrary bytes to the reader of language and settings files, uses every text as a language switch
// would (the date and time patterns included), and checks that a rewritten settings file reads back.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lang/AppLanguageUnit.h"
#include "lang/FormatSettings.h"
#include "lang/KeyValueFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kvz::TKeyValueFile file = kvz::TKeyValueFile::FromBytes(bytes);

  static const kvz::TLanguageManager defaults;
  kvz::TFormatSettings settings;
  kvz::ApplyFormatTexts(settings,
                        [&](std::string_view key) { return file.Value(key).value_or(defaults.Text(key)); });
  kvz::FormatDateTime({2026, 12, 10, 14, 5, 9, 7}, settings);
  kvz::FormatDateTime({2026, 12, 10}, settings);

  file.SetValue("Language", "DEU");
  if (kvz::TKeyValueFile::FromBytes(file.ToBytes()).Value("language") != "DEU") std::abort();
  return 0;
}
