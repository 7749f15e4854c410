// kvz lib ... and kvz value ...: the view library and the value codec.

#include <filesystem>
#include <iostream>
#include <limits>

#include "CliContext.h"
#include "common/ConvertError.h"
#include "common/MyUtilityUnit.h"
#include "library/LibraryError.h"
#include "library/ValueCodec.h"
#include "library/ViewManager.h"

namespace kvz::cli {

namespace {

// The library of the folder the user chose; an index that does not exist yet is an empty library.
// Entries the library leaves out are named on stderr; the others stay usable.
void OpenLibrary(const TCliContext& context, TViewManager& library) {
  // The index is always DevList.xml inside the chosen library folder. LoadLib is called only when
  // that file exists, so a missing index leaves the manager empty instead of failing.
  library.LibFileName = (std::filesystem::path(context.LibraryFolder()) / "DevList.xml").string();
  if (std::filesystem::exists(library.LibFileName)) library.LoadLib();
  // Warnings are printed whether or not an index was loaded, one "warning:" line each on stderr,
  // so standard output keeps only the command's own results.
  for (const std::string& warning : library.LoadWarnings()) std::cerr << "warning: " << warning << "\n";
}

// Library and conversion errors are bad input: one line, exit 2.
template <class Action>
int ReportingBadInput(Action action) {
  // Only library and conversion errors are turned into TBadInput here. main prints a TBadInput as
  // one "kvz:" line and keeps its bad-input exit code; any other exception passes through
  // unchanged.
  try {
    return action();
  } catch (const ELibraryError& error) {
    throw TBadInput(error.what());
  } catch (const EConvertError& error) {
    throw TBadInput(error.what());
  }
}

int ListLibrary(const TCliContext& context) {
  TViewManager library;
  OpenLibrary(context, library);
  // The manager is iterated directly and yields pointer-like entries, one printed line or JSON
  // object per entry.
  for (const auto& entry : library) {
    // In the plain form the five fields are joined by single spaces, so a view name that itself
    // holds spaces only stays unambiguous as the last field; the JSON form keeps every field
    // apart.
    context.Print(entry->ViewID + " " + entry->DeviceClass + " " + entry->DeviceType + " " + entry->Version +
                      " " + entry->ViewName,
                  TJsonObject()
                      .Add("viewid", entry->ViewID)
                      .Add("class", entry->DeviceClass)
                      .Add("devicetype", entry->DeviceType)
                      .Add("version", entry->Version)
                      .Add("viewname", entry->ViewName));
  }
  return ecSuccess;
}

int ImportView(const TCliContext& context, const std::string& file) {
  TViewManager library;
  OpenLibrary(context, library);
  // ImportViewFile hands back the new entry, and its view ID is the only thing printed.
  TViewFile& entry = library.ImportViewFile(file);
  context.Print(entry.ViewID, TJsonObject().Add("viewid", entry.ViewID));
  return ecSuccess;
}

int RemoveView(const TCliContext& context, const std::string& viewID) {
  TViewManager library;
  OpenLibrary(context, library);
  // An ID is accepted when it names a loaded entry or one the library left out at load time. This
  // lets entries that were only warned about still be removed; an unknown ID stops here and
  // DeleteByID is never reached.
  if (library.GetViewByID(viewID) == nullptr && !library.IsLeftOut(viewID))
    throw TBadInput("No library entry has the view ID " + viewID);
  library.DeleteByID(viewID);
  return ecSuccess;
}

int EncodeText(const TCliContext& context, int dataType, const std::string& text) {
  // EncodeValue gives the device bytes for the data type, and BytesToHex turns them into the
  // printed hex text.
  std::string hex = BytesToHex(EncodeValue(dataType, text));
  context.Print(hex, TJsonObject().Add("hex", hex));
  return ecSuccess;
}

int DecodeHex(const TCliContext& context, int dataType, const std::string& hex, const std::string& old) {
  auto bytes = HexToBytes(hex);
  // HexToBytes returns an empty optional for text it cannot read as bytes, and that becomes bad
  // input before any decoding.
  if (!bytes) throw TBadInput("\"" + hex + "\" is not hexadecimal bytes");
  // The --old text is passed along so that data types without a conversion can give back the
  // earlier display value.
  std::string text = DecodeValue(dataType, *bytes, old);
  context.Print(text, TJsonObject().Add("text", text));
  return ecSuccess;
}

void AddLibraryCommands(CLI::App& app, TCliContext& context) {
  CLI::App* lib = app.add_subcommand("lib", "The device view library (--lib DIR)");
  context.AddCommand(*lib, "list",
                     "One line per library entry: view ID, class, device type, version, view name",
                     [&context] { return ReportingBadInput([&] { return ListLibrary(context); }); });

  // The storage is static because the action lambda runs after parsing, long after this function
  // has returned, and the option writes into this same string.
  static std::string importFile;
  CLI::App* import = context.AddCommand(
      *lib, "import", "Copy a device view file into the library",
      [&context] { return ReportingBadInput([&] { return ImportView(context, importFile); }); });
  import->add_option("FILE", importFile, "Device view file (.dvf)")->required();

  static std::string removeID;
  CLI::App* remove = context.AddCommand(
      *lib, "remove", "Remove a library entry and its view file",
      [&context] { return ReportingBadInput([&] { return RemoveView(context, removeID); }); });
  remove->add_option("VIEWID", removeID, "View ID of the entry")->required();

  CLI::App* value = app.add_subcommand("value", "Convert a property or parameter value");
  // encode and decode bind the same statics. main runs the action of only the one command chosen,
  // so sharing them is fine.
  static int dataType = 0;
  static std::string text, hex, old;
  CLI::App* encode = context.AddCommand(
      *value, "encode", "Display form to device bytes (upper-case hex)",
      [&context] { return ReportingBadInput([&] { return EncodeText(context, dataType, text); }); });
  encode->add_option("DATATYPE", dataType, "Data type number")->required();
  encode->add_option("TEXT", text, "Display form")->required();

  CLI::App* decode = context.AddCommand(*value, "decode", "Device bytes (hex) to display form", [&context] {
    return ReportingBadInput([&] { return DecodeHex(context, dataType, hex, old); });
  });
  decode->add_option("DATATYPE", dataType, "Data type number")->required();
  decode->add_option("HEX", hex, "Device bytes as hexadecimal")->required();
  decode->add_option("--old", old, "Display value kept by the data types without a conversion");
}

// Registers this family under key 70 during static initialization of this file.
TRegisterFamily registered(70, AddLibraryCommands);

}  // namespace

}  // namespace kvz::cli
