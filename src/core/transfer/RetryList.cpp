/*
 * Reads the JSON lines of an earlier kvz run into the devices to try again. ReadRetryList splits
 * the text at newlines and hands each non-blank line to ReadLine. ReadLine parses one flat object
 * with TObjectReader, requires a string state and the key field for the chosen TRetryKey, and adds
 * the device once when its state calls for a retry. Any EBadLine stops the reading and returns
 * empty lists with the problem and its line number.
 */
#include "RetryList.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>

namespace kvz::transfer {

namespace {

// A value of a flat object: strings unescaped, other values as their text.
struct TJsonValue {
  // Tells a quoted "5" apart from the number 5; NodeNumber accepts only the number.
  bool IsString = false;
  std::string Text;
};

class EBadLine : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One object whose values are strings, numbers, true, false or null: kvz writes nothing deeper.
class TObjectReader {
 public:
  explicit TObjectReader(std::string_view line) : FLine(line) {}

  // A name given twice keeps its last value.
  std::map<std::string, TJsonValue> Read() {
    std::map<std::string, TJsonValue> fields;
    Expect('{', "not a JSON object");
    if (!Take('}')) {
      do {
        std::string name = String();
        Expect(':', "a ':' is missing after \"" + name + "\"");
        fields[name] = Value();
      } while (Take(','));
      Expect('}', "a ',' or '}' is missing");
    }
    SkipBlanks();
    // Anything but blanks after the closing brace, a second object included, refuses the line.
    if (FPos != FLine.size()) throw EBadLine("text after the object");
    return fields;
  }

 private:
  // Newlines never reach here because ReadRetryList splits at them; a CRLF line keeps its '\r',
  // which is skipped like a blank.
  void SkipBlanks() {
    while (FPos < FLine.size() && (FLine[FPos] == ' ' || FLine[FPos] == '\t' || FLine[FPos] == '\r')) ++FPos;
  }
  bool Take(char c) {
    SkipBlanks();
    if (FPos < FLine.size() && FLine[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  void Expect(char c, const std::string& problem) {
    if (!Take(c)) throw EBadLine(problem);
  }

  TJsonValue Value() {
    SkipBlanks();
    if (FPos < FLine.size() && FLine[FPos] == '"') return {true, String()};
    const size_t start = FPos;
    // Takes any run of these characters and judges the word whole below, so "fun" or "truex" is
    // scanned and then refused.
    while (FPos < FLine.size() &&
           std::string_view("+-.0123456789eEtruefalsn").find(FLine[FPos]) != std::string_view::npos)
      ++FPos;
    const std::string_view word = FLine.substr(start, FPos - start);
    if (word == "true" || word == "false" || word == "null" || IsNumber(word))
      return {false, std::string(word)};
    throw EBadLine("a value is not a string, number, true, false or null");
  }
  static bool IsNumber(std::string_view word) {
    if (word.empty() || word.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return false;
    // from_chars refuses a leading '+', and this check refuses a leading '.', so "+1" and ".5"
    // fail while "-0.5" and "1e3" pass.
    if (word.front() != '-' && (word.front() < '0' || word.front() > '9')) return false;
    double number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    return error == std::errc() && end == word.data() + word.size();
  }

  std::string String() {
    Expect('"', "a name or text does not start with '\"'");
    std::string text;
    while (FPos < FLine.size() && FLine[FPos] != '"') {
      const char c = FLine[FPos++];
      if (static_cast<unsigned char>(c) < 0x20) throw EBadLine("a control character inside a text");
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      // A backslash ending the line leaves the loop, and the check below reports the text as not
      // closed.
      if (FPos == FLine.size()) break;
      text += Escape(FLine[FPos++]);
    }
    if (FPos == FLine.size()) throw EBadLine("a text is not closed");
    // Steps over the closing quote.
    ++FPos;
    return text;
  }
  std::string Escape(char c) {
    switch (c) {
      case '"':
      case '\\':
      case '/':
        return std::string(1, c);
      case 'n':
        return "\n";
      case 'r':
        return "\r";
      case 't':
        return "\t";
      case 'b':
        return "\b";
      case 'f':
        return "\f";
      case 'u':
        return CodeUnit();
      default:
        throw EBadLine(std::string("an unknown escape \\") + c);
    }
  }
  // A \uXXXX escape; kvz writes them only for control characters, so anything wider stays a '?'.
  std::string CodeUnit() {
    unsigned value = 0;
    const std::string_view digits = FLine.substr(FPos, 4);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.size() != 4 || error != std::errc() || end != digits.data() + 4)
      throw EBadLine("a \\u escape without four hexadecimal digits");
    FPos += 4;
    return value < 0x80 ? std::string(1, static_cast<char>(value)) : std::string("?");
  }

  std::string_view FLine;
  size_t FPos = 0;
};

// True for a device to try again; the states kvz prints for an ended device.
bool NeedsRetry(const std::string& state) {
  if (state == "error" || state == "unsynchronized" || state == "stopped") return true;
  if (state == "done" || state == "synchronized") return false;
  // An unknown state refuses the whole reading instead of being skipped.
  throw EBadLine("an unknown state \"" + state + "\"");
}

int NodeNumber(const std::map<std::string, TJsonValue>& fields) {
  auto node = fields.find("node");
  int number = 0;
  if (node != fields.end() && !node->second.IsString) {
    const std::string& text = node->second.Text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Example: 12 passes; "12.0" fails because from_chars stops at '.', and -1 fails the sign
    // test.
    if (error == std::errc() && end == text.data() + text.size() && number >= 0) return number;
  }
  throw EBadLine("no \"node\" number");
}

std::string Address(const std::map<std::string, TJsonValue>& fields) {
  auto ip = fields.find("ip");
  if (ip == fields.end() || !ip->second.IsString || ip->second.Text.empty()) throw EBadLine("no \"ip\" text");
  return ip->second.Text;
}

template <class T>
void AddOnce(std::vector<T>& list, T item) {
  // A linear search keeps the position of a device's first retry line.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

void ReadLine(std::string_view line, TRetryKey key, TRetryList& list) {
  const std::map<std::string, TJsonValue> fields = TObjectReader(line).Read();
  auto state = fields.find("state");
  if (state == fields.end() || !state->second.IsString) throw EBadLine("no \"state\" text");
  // The device's key is required on every line, so a file of the other command is refused whole.
  if (key == rkNode) {
    const int node = NodeNumber(fields);
    // The key is read before the state is judged, so a done line without its key is refused too.
    if (NeedsRetry(state->second.Text)) AddOnce(list.Nodes, node);
  } else {
    std::string address = Address(fields);
    if (NeedsRetry(state->second.Text)) AddOnce(list.Addresses, std::move(address));
  }
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

TRetryList ReadRetryList(std::string_view text, TRetryKey key) {
  TRetryList list;
  size_t number = 0;
  while (!text.empty()) {
    // A last line without '\n' ends at the text's end.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The min keeps the cut in range when the last line has no newline, leaving the text empty.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    // Blank lines still count, so Line matches the file's own numbering.
    if (IsBlank(line)) continue;
    try {
      ReadLine(line, key, list);
    } catch (const EBadLine& error) {
      // Whatever was gathered is dropped: the lists are empty whenever Problem is set.
      return {{}, {}, error.what(), number};
    }
  }
  return list;
}

}  // namespace kvz::transfer
