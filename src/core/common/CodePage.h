#pragma once

// The one place where text crosses between UTF-8 (used everywhere inside the program) and the 8-bit
// system code page that devices, tables, name lists and the transfer log use.

#include <string>
#include <string_view>
#include <vector>

namespace kvz {

inline constexpr const char* kDefaultCodePage = "CP1252";

// The code page in force (an iconv name). Setting an unknown name keeps the previous one and returns false.
bool SetCodePage(const std::string& name);
std::string GetCodePage();

// UTF-8 to 8-bit text in the current code page; a character the code page cannot represent becomes one '?'.
// Invalid UTF-8 bytes also become '?'.
std::string ToCodePage(std::string_view utf8);
// 8-bit text in the current code page to UTF-8; a byte sequence the code page does not define becomes '?'.
std::string FromCodePage(std::string_view bytes);
// Conversions through a named code page, independent of the setting.
std::string ToCodePage(std::string_view utf8, const std::string& codePage);
std::string FromCodePage(std::string_view bytes, const std::string& codePage);

enum class TTextEncoding { CodePage, UTF8, UTF16LE, UTF16BE };
// Looks at the byte-order mark; without one the text is in the code page.
TTextEncoding DetectEncoding(std::string_view bytes);
// Decodes a whole text file's bytes to UTF-8: the byte-order mark (removed) selects UTF-8 or UTF-16;
// without one the current code page is used. Malformed sequences become '?'.
std::string DecodeTextFile(std::string_view bytes);

// Splits at CR LF, LF or CR. A final line break does not start another, empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace kvz
