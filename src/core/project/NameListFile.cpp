// The name-list file: inputs and names of all IP nodes and devices, exchanged with spreadsheets and
// matched back by node number and object ID.

#include <unordered_map>
#include <vector>

#include "ProjectData.h"
#include "ProjectText.h"
#include "common/CodePage.h"
#include "common/FileUtil.h"

namespace kvz {

namespace {

constexpr std::string_view kHeader = "ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME";

const char* NodeTypeWord(TIPNodeType type) {
  switch (type) {
    case ipntGL:
      return "GU";
    case ipntCS:
      return "IP_CS";
    case ipntDSandIM:
      return "IP_DSIM";
    case ipntDS:
      return "IP_DS";
    case IpntIM:
      return "IP_IM";
    case ipntNone:
      break;
  }
  return "";
}

// A field with a comma, a double quote or a line break is enclosed in double quotes, inner quotes
// doubled, so that the import reads it back whole.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void AddLine(std::string& text, std::initializer_list<std::string_view> fields) {
  text += "\r\n";
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) text += ',';
    text += CsvField(field);
    first = false;
  }
}

struct TCsvRecord {
  int Line;  // where it starts in the file, from 1
  std::vector<std::string> Fields;
};

bool IsLineBreakAt(std::string_view text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// Splits the text into records at line breaks (CR LF, LF or CR) and each record into fields at commas,
// both outside double quotes; a quoted part loses its quotes and "" in it is one quote, and keeps its line
// breaks. Blanks belong to the field. A line break at the very end starts no record.
std::vector<TCsvRecord> SplitCsvRecords(std::string_view text) {
  std::vector<TCsvRecord> records{{1, {""}}};
  int line = 1;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    std::string& field = records.back().Fields.back();
    if (IsLineBreakAt(text, i)) ++line;
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (c == '"' && (quoted || field.empty())) {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      records.back().Fields.emplace_back();
    } else if ((c == '\r' || c == '\n') && !quoted) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i, ++line;
      if (i + 1 < text.size()) records.push_back({line, {""}});
    } else {
      field += c;
    }
  }
  return records;
}

// The list a device line of TYPE `word` refers to in `node`, or nullptr when the node has none.
TDeviceNodes* DeviceListFor(const TIPNode& node, std::string_view word) {
  if (word == "CS") return node.CSNodes();
  if (word == "DS") return node.DSNodes();
  if (word == "IM") return node.IMNodes();
  return nullptr;
}

bool IsNodeWord(std::string_view word) {
  for (std::string_view nodeWord : {"GU", "IP_CS", "IP_DSIM", "IP_DS", "IP_IM"})
    if (word == nodeWord) return true;
  return false;
}

struct TNameChange {
  TBaseDeviceNode* Target;
  std::string Input;
  std::string Name;
};

}  // namespace

std::string TProject::GenExportRoomTable() const {
  std::string text(kHeader);
  for (const TIPNode& node : IPNodes) {
    if (node.IPNodeType() == ipntNone) continue;
    const std::string nodeID = std::to_string(node.NodeID);
    AddLine(text, {node.ID, NodeTypeWord(node.IPNodeType()), node.IP, nodeID, "0", node.Input, node.Name});
    for (const char* word : {"CS", "DS", "IM"})
      if (const TDeviceNodes* devices = DeviceListFor(node, word))
        for (const TBaseDeviceNode& device : *devices)
          AddLine(text, {device.ID, word, node.IP, nodeID, device.Addr, device.Input, device.Name});
  }
  return text;
}

std::string NameListBytes(std::string_view text) {
  std::string bytes = ToCodePage(text);
  if (FromCodePage(bytes) == text) return bytes;
  return "\xEF\xBB\xBF" + std::string(text);
}

bool TProject::ImportNames(const std::string& FileName) {
  std::optional<std::string> bytes = ReadFileBytes(FileName);
  if (!bytes) throw EFileError("Cannot read \"" + FileName + "\"");
  return ImportNameList(*bytes);
}

bool TProject::ImportNameList(std::string_view Bytes) {
  const std::string text = DecodeTextFile(Bytes);
  const std::vector<TCsvRecord> records = SplitCsvRecords(text);
  if (records.size() < 2 || text.substr(0, text.find_first_of("\r\n")) != kHeader) return false;

  // Every line is checked before any is applied: a bad file changes nothing.
  std::unordered_map<int, TIPNode*> byNodeID;
  for (TIPNode& node : IPNodes) byNodeID.emplace(node.NodeID, &node);
  std::vector<TNameChange> changes;
  for (size_t i = 1; i < records.size(); ++i) {
    const std::vector<std::string>& fields = records[i].Fields;
    if (fields.size() < 7) continue;
    int nodeID = StrToInt(fields[3], "Line " + std::to_string(records[i].Line) + ": GATEWAY_SN");
    auto found = byNodeID.find(nodeID);
    if (found == byNodeID.end()) continue;
    TIPNode& node = *found->second;
    const std::string& word = fields[1];
    TBaseDeviceNode* target = nullptr;
    if (IsNodeWord(word))
      target = &node;
    else if (TDeviceNodes* devices = DeviceListFor(node, word))
      target = devices->GetNodeByID(fields[0]);
    if (target != nullptr)
      changes.push_back({target, WithoutControlChars(fields[5]), WithoutControlChars(fields[6])});
  }
  for (TNameChange& change : changes) {
    change.Target->Input = std::move(change.Input);
    change.Target->Name = std::move(change.Name);
  }
  return true;
}

}  // namespace kvz
