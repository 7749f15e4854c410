#pragma once

// The transfer log: one process-wide file (translog.txt beside the executable, or kvz --log FILE) with one
// line per datagram and per notable event, in the system code page.

#include <string>

namespace kvz::net {

// Creates the file anew (an existing one is truncated) and enables logging. When the file cannot be
// created, logging stays off and false is returned; the program goes on.
bool OpenLog(const std::string& fileName);
// Disables logging and closes the file.
void CloseLog();
bool IsLogOpen();
// When logging is enabled, appends "HH:mm:ss:zzz  " + text + CR LF. `text` is UTF-8; it is written through
// the code page module. Safe from any thread.
void WriteLog(const std::string& text);

}  // namespace kvz::net
