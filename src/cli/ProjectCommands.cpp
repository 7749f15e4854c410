// kvz project commands: new project from the address plan, project summary, device tables and the
// name-list file. None of them touches the network.

#include <iostream>
#include <map>
#include <memory>

#include "CliContext.h"
#include "CliProject.h"
#include "common/CodePage.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"
#include "project/DeviceTables.h"
#include "project/ProjectData.h"
#include "project/ProjectPlan.h"
#include "project/ProjectText.h"

namespace kvz::cli {

namespace {

// Maps each KIND word to its table kind. The same keys become the allowed list of the table
// command's KIND option, so only these words ever reach RunTable.
const std::map<std::string, TTableKind> kTableKinds = {
    {"room", tkRoom},       {"gateway", tkGateway},
    {"dsnl", tkDSNameList}, {"dsnl-unicode", tkDSNameListUnicode},
    {"imnl", tkIMNameList}, {"imglmap", tkIMMapGL},
    {"vres", tkVRes},       {"intercom", tkIntercom},
    {"sip", tkSip}};

// Only file errors are turned into bad input; any other exception from SaveToFile passes through
// unchanged.
void SaveProject(TProject& project, const std::string& file) {
  try {
    project.SaveToFile(file);
  } catch (const EFileError& error) {
    throw TBadInput(error.what());
  }
}

void WriteOutput(const std::string& file, const std::string& bytes) {
  // WriteFileAtomic returns an error text when the write fails and nothing when it succeeds.
  if (auto error = WriteFileAtomic(file, bytes)) throw TBadInput(*error);
}

// "A.B.C", each part 0..254, into the plan.
void SetIPSeg(TNewProjectPlan& plan, const std::string& text) {
  // Pointers to the three plan fields let the loop store each parsed part in order.
  int* octets[] = {&plan.IP1, &plan.IP2, &plan.IP3};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at the next dot and the third runs to the end of the text. For
    // "192.168.243": "192" is [0,3), "168" is [4,7), and "243" is [8,11).
    size_t end = i < 2 ? text.find('.', start) : text.size();
    // A missing dot gives npos and therefore no number, so "192.168" is refused at the second
    // part.
    std::optional<int32_t> octet = end == std::string::npos
                                       ? std::nullopt
                                       : ParseDecimal(std::string_view(text).substr(start, end - start));
    if (!octet || *octet < 0 || *octet > 254 || (i == 2 && text.find('.', start) != std::string::npos))
      throw TBadInput("--ipseg \"" + text + "\" is not three numbers 0..254 such as 192.168.243");
    *octets[i] = *octet;
    // The next part starts just past the dot. After the third part this value is never used.
    start = end + 1;
  }
}

// The parsed arguments of new. IPSeg stays text until RunNew, which checks it and writes it into a
// copy of Plan.
struct TNewOptions {
  std::string File;
  std::string IPSeg;
  TNewProjectPlan Plan;
};

int RunNew(const TNewOptions& options) {
  // The copy leaves the parsed options untouched when --ipseg is applied.
  TNewProjectPlan plan = options.Plan;
  // An empty --ipseg leaves the plan's own three octets as they are.
  if (!options.IPSeg.empty()) SetIPSeg(plan, options.IPSeg);
  // The plan is checked before any project is built, so a refused plan writes no file.
  if (auto problem = CheckProjectPlan(plan)) throw TBadInput(*problem);
  std::unique_ptr<TProject> project = GetProjectData(plan);
  SaveProject(*project, options.File);
  return ecSuccess;
}

int RunInfo(const TCliContext& context, const std::string& file) {
  std::unique_ptr<TProject> project = LoadProjectFile(file);
  int devices = 0, resources = 0;
  // Devices are the sum of each node's DeviceCount. Video resources count only those marked
  // Enabled.
  for (const TIPNode& node : project->IPNodes) {
    devices += node.DeviceCount();
    for (const TVideoResource& resource : node.VideoResources) resources += resource.Enabled ? 1 : 0;
  }
  TJsonObject json;
  json.Add("name", project->Name)
      .Add("ipnodes", project->IPNodes.Count())
      .Add("devices", devices)
      .Add("buildings", project->Buildings.Count())
      .Add("videoresources", resources);
  context.Print("name: " + project->Name + "\nipnodes: " + std::to_string(project->IPNodes.Count()) +
                    "\ndevices: " + std::to_string(devices) +
                    "\nbuildings: " + std::to_string(project->Buildings.Count()) +
                    "\nvideoresources: " + std::to_string(resources),
                json);
  return ecSuccess;
}

struct TTableOptions {
  std::string File;
  std::string Kind;
  std::string Building;
  std::string Node;
  std::string Output;
};

// Checks run in this order: options the kind does not take, then the --node that imglmap and vres
// need, then that the given building and node IDs exist in the project. For example, "vres"
// without --node is refused before any ID lookup.
void CheckTableArguments(const TProject& project, const TTableOptions& options, const TTableInfo& info) {
  if (!options.Building.empty() && !info.TakesBuilding)
    throw TBadInput("the " + options.Kind + " table takes no --building");
  if (!options.Node.empty() && !info.TakesNode)
    throw TBadInput("the " + options.Kind + " table takes no --node");
  if ((info.Kind == tkIMMapGL || info.Kind == tkVRes) && options.Node.empty())
    throw TBadInput("the " + options.Kind + " table needs --node (the object ID of an IP node)");
  if (!options.Building.empty() && project.Buildings.GetByID(options.Building) == nullptr)
    throw TBadInput("no building with ID " + options.Building);
  if (!options.Node.empty() && project.IPNodes.GetNodeByID(options.Node) == nullptr)
    throw TBadInput("no IP node with ID " + options.Node);
}

int RunTable(const TTableOptions& options) {
  std::unique_ptr<TProject> project = LoadProjectFile(options.File);
  // at() finds the kind because the parser already limited KIND to the keys of this map.
  TTableKind kind = kTableKinds.at(options.Kind);
  CheckTableArguments(*project, options, GetTableInfo(kind));
  TBytes bytes;
  try {
    // Both generating the table and turning it into bytes happen inside the try, so a conversion
    // failure in either becomes bad input that names the table kind.
    bytes = TableBytes(kind, GenTable(*project, kind, options.Building, options.Node));
  } catch (const EConvertError& error) {
    throw TBadInput("the " + options.Kind + " table cannot be made: " + error.what());
  }
  // Without -o the raw bytes go to standard output through write, unchanged and flushed, so the
  // output can be piped or redirected byte for byte.
  if (!options.Output.empty())
    WriteOutput(options.Output, bytes);
  else
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush();
  return ecSuccess;
}

int RunNamesExport(const std::string& file, const std::string& out) {
  std::unique_ptr<TProject> project = LoadProjectFile(file);
  // The name-list file is the project's export room table in name-list form, written through
  // WriteOutput.
  WriteOutput(out, NameListBytes(project->GenExportRoomTable()));
  return ecSuccess;
}

int RunNamesImport(const std::string& file, const std::string& in) {
  std::unique_ptr<TProject> project = LoadProjectFile(file);
  try {
    // A false result from ImportNames is reported as a wrong first line, quoting the header line
    // the file must start with.
    if (!project->ImportNames(in))
      throw TBadInput("\"" + in +
                      "\" is not a name list (its first line must be ID,TYPE,IP,GATEWAY_SN,ADDR,INPUT,NAME)");
  } catch (const EConvertError& error) {
    // The project is not saved when any error is thrown, so the project file on disk stays as it
    // was.
    throw TBadInput("\"" + in + "\": " + error.what() + "; nothing was changed");
  } catch (const EFileError& error) {
    throw TBadInput(error.what());
  }
  // Saves back over the same project file, reached only after the import succeeded.
  SaveProject(*project, file);
  return ecSuccess;
}

void AddProjectCommands(CLI::App& app, TCliContext& context) {
  // The shared pointer captured by the action keeps the option storage alive after this function
  // returns, and the parser writes into its fields.
  auto newOptions = std::make_shared<TNewOptions>();
  CLI::App* create = context.AddCommand(app, "new", "Create a project file from the new-project address plan",
                                        [newOptions] { return RunNew(*newOptions); });
  create->add_option("FILE", newOptions->File, "Project file to write")->required();
  create->add_option("--name", newOptions->Plan.Name, "Project name");
  create->add_option("--description", newOptions->Plan.Description, "Description");
  create->add_option("--mark", newOptions->Plan.Brief, "Remark");
  create->add_option("--cs", newOptions->Plan.CSCount, "Common stations, 0..32 (node numbers 1..)");
  create->add_option("--gu", newOptions->Plan.GUCount, "Guard units, 0..32 (node numbers 201..)");
  create->add_option("--dsim", newOptions->Plan.DSIMCount, "Door-station-and-indoor-monitor units, 0..500");
  create->add_option("--ipseg", newOptions->IPSeg, "Network of the nodes, A.B.C (default 192.168.243)");
  create->add_flag("--unicode", newOptions->Plan.EnableUnicode, "Unicode door-station name lists");
  create->add_flag("--right-align", newOptions->Plan.RightAlignCode, "Names reversed in the device tables");

  auto infoFile = std::make_shared<std::string>();
  CLI::App* info = context.AddCommand(app, "info", "Summary of a project file",
                                      [infoFile, &context] { return RunInfo(context, *infoFile); });
  info->add_option("FILE", *infoFile, "Project file")->required();

  auto tableOptions = std::make_shared<TTableOptions>();
  // The allowed KIND words come from the map's keys, in the map's sorted order.
  std::vector<std::string> kinds;
  for (const auto& entry : kTableKinds) kinds.push_back(entry.first);
  CLI::App* table = context.AddCommand(app, "table", "Write a generated device table, byte for byte",
                                       [tableOptions] { return RunTable(*tableOptions); });
  table->add_option("FILE", tableOptions->File, "Project file")->required();
  table->add_option("KIND", tableOptions->Kind, "Table kind")->required()->check(CLI::IsMember(kinds));
  table->add_option("--building", tableOptions->Building,
                    "Building filter (object ID); default the whole project");
  table->add_option("--node", tableOptions->Node, "Target IP node (object ID)");
  table->add_option("-o,--output", tableOptions->Output, "Write to this file instead of standard output");

  CLI::App* names = app.add_subcommand("names", "Export or import the name-list file");
  // names alone does nothing: exactly one of export or import must follow it.
  names->require_subcommand(1);
  // export and import share one pair, first the project file and second the name-list file. Only
  // the chosen command's action runs, so the sharing is harmless.
  auto namesFiles = std::make_shared<std::pair<std::string, std::string>>();
  CLI::App* exportCommand =
      context.AddCommand(*names, "export", "Write the name-list file of a project",
                         [namesFiles] { return RunNamesExport(namesFiles->first, namesFiles->second); });
  exportCommand->add_option("FILE", namesFiles->first, "Project file")->required();
  exportCommand->add_option("OUT", namesFiles->second, "Name-list file to write")->required();
  CLI::App* importCommand =
      context.AddCommand(*names, "import", "Apply a name-list file to a project and save it",
                         [namesFiles] { return RunNamesImport(namesFiles->first, namesFiles->second); });
  importCommand->add_option("FILE", namesFiles->first, "Project file")->required();
  importCommand->add_option("IN", namesFiles->second, "Name-list file to read")->required();
}

// Registers this family under key 10 during static initialization.
TRegisterFamily registered(10, AddProjectCommands);

}  // namespace

}  // namespace kvz::cli
