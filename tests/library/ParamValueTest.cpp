/*
 * Checks how parameter values are held, converted to and from device bytes, pushed to an editing
 * control, stored in XML, and written to and read from value files. The fixture loads the shipped
 * catalogues and builds three definitions: an unlock parameter of data type 4, a temperature
 * parameter of data type 8, and a device type property of data type 21. Items are created from a
 * pointer to one of these definitions. The separator test changes the application language, which
 * is shared state, and restores it before asserting.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "common/ConvertError.h"
#include "lang/AppLanguageUnit.h"
#include "library/ParamValue.h"
#include "library/ParamValueFile.h"

namespace kvz {
namespace {

// Records what the value holder pushes into its editing row.
class TRecordingControl : public TParamValueControl {
 public:
  // Keeps every pushed value in order, so tests can see which calls reach the row.
  void SetParamValue(const std::string& value) override { Pushed.push_back(value); }
  std::vector<std::string> Pushed;
};

class ParamValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShippedCatalogues();
    Unlock.ID = 200;
    Unlock.DefaultValue = "5";
    Unlock.DPType.Set(Catalogues().DPTypes.GetDPTypeByID(4), 4);
    Temperature.ID = 205;
    Temperature.DefaultValue = "21.5";
    Temperature.DPType.Set(Catalogues().DPTypes.GetDPTypeByID(8), 8);
    DeviceType.ID = 2;
    DeviceType.Value = "KVZ-DS120";
    DeviceType.DefaultValue = "unused";
    DeviceType.DPType.Set(nullptr, 21);  // a number the catalogue lacks still selects the encoding
  }
  TParam Unlock, Temperature;
  TProperty DeviceType;
};

TEST_F(ParamValueTest, ValuesConvertAndReachTheirRow) {
  TParamValueManager values;
  TRecordingControl row;
  TParamValueItem& unlock = values.AddItem(&Unlock);
  unlock.Control = &row;
  unlock.LoadDefault();
  EXPECT_EQ(unlock.ValueStr(), "5");
  EXPECT_TRUE(row.Pushed.empty());  // a default is not pushed

  // Setting the text pushes it to the row. Reading it as device bytes turns 12 into the single
  // byte 0x0C.
  unlock.SetValueStr("12");
  EXPECT_EQ(unlock.GetCommValueStr(), "\x0C");
  unlock.SetCommValueStr("\x0C");  // unchanged, still pushed
  EXPECT_EQ(row.Pushed, (std::vector<std::string>{"12", "12"}));
  // Neither setter marked the item as modified.
  EXPECT_FALSE(unlock.Modified);

  unlock.SetValueStr("twelve");
  // Setting an unreadable text succeeds, and the conversion error appears only when the bytes are
  // asked for.
  EXPECT_THROW(unlock.GetCommValueStr(), EConvertError);
  TParamValueItem& temperature = values.AddItem(&Temperature);
  temperature.SetValueStr("21.50");
  // An empty reply cannot be decoded for data type 8.
  EXPECT_THROW(temperature.SetCommValueStr(""), EConvertError);
  EXPECT_EQ(temperature.ValueStr(), "21.50");  // unchanged by the failed conversion

  TParamValueItem& type = values.AddItem(&DeviceType);
  type.SetValueStr("old");
  // Type 21 has no conversion, so a reply leaves the old display text and encoding gives no bytes.
  type.SetCommValueStr("KVZ");
  EXPECT_EQ(type.ValueStr(), "old");
  EXPECT_EQ(type.GetCommValueStr(), "");
}

TEST_F(ParamValueTest, RealsFollowTheSeparatorOfTheCurrentLanguage) {
  TTempFolder folder;
  // The language files give a comma for DEU and a full stop for ENU, and the ini selects DEU at
  // start.
  folder.Write("kv-zerevur.DEU", "APP_DecimalSeparator=,\n");
  folder.Write("kv-zerevur.ENU", "APP_DecimalSeparator=.\n");
  folder.Write("kv-zerevur.ini", "Language=DEU\n");
  AppLanguage().Start(folder.Path, "kv-zerevur", "ENU");
  TParamValueItem temperature(&Temperature);
  temperature.SetValueStr("21,5");
  // Under DEU, the text 21,5 encodes to 0C 33, and those bytes display as 21,50.
  TBytes comma = temperature.GetCommValueStr();
  temperature.SetCommValueStr("\x0C\x33");
  std::string shown = temperature.ValueStr();
  // Results are kept in locals and the language is switched back first, so a failing check cannot
  // leave later tests with a comma separator.
  ASSERT_FALSE(AppLanguage().ChangeLanguage("ENU"));
  EXPECT_EQ(comma, "\x0C\x33");
  EXPECT_EQ(shown, "21,50");
  // Switching back restores the full stop in the shared value format.
  EXPECT_EQ(CurrentValueFormat().DecimalSeparator, '.');
}

TEST_F(ParamValueTest, ResetStoreAndLoadKeepTheModifiedFlags) {
  TParamValueManager values;
  values.AddItem(&Unlock);
  values.AddItem(&DeviceType);
  // Reset gives a parameter its DefaultValue and a property its Value, and marks each item as
  // modified.
  values.ResetToDefaultValue();
  EXPECT_EQ(values.GetItemByID(200)->ValueStr(), "5");
  EXPECT_EQ(values.GetItemByID(2)->ValueStr(), "KVZ-DS120");  // a property takes its expected value
  EXPECT_TRUE(values.GetItemByID(200)->Modified && values.GetItemByID(2)->Modified);
  // An ID without an item gives null.
  EXPECT_EQ(values.GetItemByID(3), nullptr);

  pugi::xml_document doc;
  pugi::xml_node stored = doc.append_child("ParamValues");
  // Storing writes one child per item with a Value attribute and clears the Modified flags.
  values.SaveParamValueToNode(stored);
  EXPECT_FALSE(values.GetItems(0).Modified || values.GetItems(1).Modified);
  EXPECT_STREQ(stored.first_child().attribute("Value").value(), "5");

  pugi::xml_document file;
  // Only the item with ID 200 changes, because ID 777 matches no item.
  file.load_string(R"(<ParamValues><Item ID="200" Value="9"/><Other ID="777" Value="x"/></ParamValues>)");
  values.GetItems(0).Modified = true;
  values.LoadParamValueFromNode(file.first_child());
  EXPECT_EQ(values.GetItemByID(200)->ValueStr(), "9");
  // A loaded value counts as stored, so Modified is cleared even though it was set just before.
  EXPECT_FALSE(values.GetItemByID(200)->Modified);

  file.load_string(R"(<ParamValues><Item ID="200" Value="1"/><Item ID="x" Value="2"/></ParamValues>)");
  // The bad ID follows a valid entry, so this shows the whole list is read before any value is
  // applied.
  EXPECT_THROW(values.LoadParamValueFromNode(file.first_child()), EConvertError);
  EXPECT_EQ(values.GetItemByID(200)->ValueStr(), "9");  // nothing applied from a damaged list
}

TEST_F(ParamValueTest, ValueFileCarriesTheViewAndTheValues) {
  TDeviceView view;
  // The view comes from the shipped library and is embedded in the value file.
  ASSERT_TRUE(view.LoadFromFile((ShippedLibrary() / "KVZ-DS120.dvf").string()));
  TParamValueManager values;
  values.AddItem(&Unlock).SetValueStr("7");
  values.GetItems(0).Modified = true;
  TTempFolder folder;

  // A write that fails leaves the values counting as not stored.
  EXPECT_THROW(WriteParamValueFile(folder.Path / "missing" / "x.pvf", view, values), ELibraryError);
  EXPECT_TRUE(values.GetItems(0).Modified);
  // A successful write clears Modified.
  WriteParamValueFile(folder.Path / "values.pvf", view, values);
  EXPECT_FALSE(values.GetItems(0).Modified);

  // Reading returns the embedded view and the values as ID and text pairs.
  auto file = ReadParamValueFile(folder.Path / "values.pvf");
  EXPECT_EQ(file->View->Define().DeviceName, "KVZ-DS120");
  EXPECT_EQ(file->View->ParameterViews.Count(), view.ParameterViews.Count());
  EXPECT_EQ(file->Values, (std::vector<std::pair<int, std::string>>{{200, "7"}}));
  std::string text =
      std::string(std::istreambuf_iterator<char>(std::ifstream(folder.Path / "values.pvf").rdbuf()), {});
  // Replacing the 8-character ID="200" makes the stored ID unreadable, which raises EConvertError
  // rather than ELibraryError.
  text.replace(text.find(R"(ID="200")"), 8, R"(ID="one")");
  EXPECT_THROW(ReadParamValueFile(folder.Write("bad-id.pvf", text)), EConvertError);

  // Each damaged file must raise ELibraryError with the given part in its message. The cases are a
  // missing PVFVer attribute, a missing View element and a root other than Root.
  const struct {
    const char* text;
    const char* error;
  } damaged[] = {
      {R"(<Root><View/><ParamValues/></Root>)", "Invalid version!"},
      {R"(<Root PVFVer="old"><ParamValues/></Root>)", "View"},
      {R"(<Other PVFVer="PVF2016V1"/>)", "Root"},
  };
  for (const auto& [text, error] : damaged) {
    try {
      ReadParamValueFile(folder.Write("bad.pvf", text));
      ADD_FAILURE() << text;
    } catch (const ELibraryError& thrown) {
      EXPECT_NE(std::string(thrown.what()).find(error), std::string::npos) << thrown.what();
    }
  }
}

}  // namespace
}  // namespace kvz
