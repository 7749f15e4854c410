/*
 * Checks the device definition model against the small XML definition in kDefinition. The tests
 * cover loading fields, defaults and catalogue references, saving and reloading to identical XML,
 * and refusing malformed files while keeping the state loaded before. They also cover the helper
 * types the model is built from: the version counter, multi-language labels, value lists,
 * ID-sorted object lists, catalogues and custom labels. The fixture loads the shipped catalogues
 * first, because DataType, ViewType and Permission numbers in a definition are resolved against
 * that shared state. Tests that need no catalogue use plain TEST.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "common/ConvertError.h"
#include "library/DeviceDefine.h"
#include "library/LibraryError.h"
#include "library/LibraryXml.h"

namespace kvz {
namespace {

// Parameter 201 uses DataType, ViewType and Permission numbers that the tests expect the shipped
// catalogues to lack, and it has no Group. Parameter 200 has no PKey, and the property group's
// child element has an arbitrary name.
const char* kDefinition = R"(<?xml version="1.0"?>
<Root>
  <DefineInfo CreateTime="2025-03-04 05:06:07" ModifyTime="2025-03-05" DeviceName="KVZ-T1" BaseAddr="00000000"
              BVer="1" MVer="2" SVer="10" DeviceClass="DS"/>
  <PropertyGroups>
    <AnyName ID="1" PKey="P1" Name="Identity">
      <PCLabel><Items Language="ENU" Text="Identity"/><Items Language="DEU" Text="Identität"/></PCLabel>
    </AnyName>
  </PropertyGroups>
  <ParameterGroups><ParameterGroup ID="5" Name="Door" Permission="1"/></ParameterGroups>
  <Properties>
    <Property ID="2" PKey="K2" Name="DeviceType" Value="KVZ-T1" IsReadOnly="true" DataType="18" ViewType="0"
              Group="1"/>
  </Properties>
  <Parameters>
    <Parameter ID="200" Name="Unlock" DataType="4" ViewType="6" DefaultValue="5" MinValue="1" MaxValue="30"
               Group="5" Permission="1" IsDiscard="1">
      <ValueList><Items Value="1"><PCLabel><Items Language="ENU" Text="One"/></PCLabel></Items></ValueList>
    </Parameter>
    <Parameter ID="201" Name="Orphan" DataType="99" ViewType="42" Permission="77"/>
  </Parameters>
</Root>
)";

class DefinitionTest : public ::testing::Test {
 protected:
  // Loads the shipped catalogues into the shared Catalogues(), so that numbers in a definition
  // resolve to entries.
  void SetUp() override { LoadShippedCatalogues(); }
  // Each test gets a fresh folder, and its destructor removes the folder with every file written
  // into it.
  TTempFolder Folder;
};

TEST_F(DefinitionTest, LoadsFieldsDefaultsAndCatalogueReferences) {
  TDeviceDefine define;
  define.LoadFromFile(Folder.Write("t.xml", kDefinition));
  // A definition read from a file is not new.
  EXPECT_FALSE(define.IsNew);
  EXPECT_EQ(define.DeviceName, "KVZ-T1");
  EXPECT_EQ(define.DeviceClass, "DS");
  // Version() prints BVer, MVer and SVer with two digits each, so 1, 2 and 10 give 01.02.10.
  EXPECT_EQ(define.Version(), "01.02.10");
  EXPECT_TRUE(define.IsLastVersion);  // absent
  EXPECT_FALSE(define.Locked);        // absent
  EXPECT_EQ(FormatDateTimeISO(define.CreateTime), "2025-03-04 05:06:07");
  // A ModifyTime given only as a date formats back without a time part.
  EXPECT_EQ(FormatDateTimeISO(define.ModifyTime), "2025-03-05");

  ASSERT_EQ(define.PropertyGroups.Count(), 1);  // child names are not checked
  EXPECT_EQ(define.PropertyGroups[0].PKey, "P1");
  EXPECT_EQ(define.PropertyGroups[0].PCLabel.Text("DEU"), "Identität");
  EXPECT_EQ(define.PropertyGroups[0].Permission.ID(), 0);  // absent: level 0
  // Even an absent permission resolves to the catalogue entry for level 0, so Entry can be
  // dereferenced here.
  ASSERT_NE(define.PropertyGroups[0].Permission.Entry, nullptr);

  const TProperty& type = *define.Properties.GetItemByID(2);
  EXPECT_TRUE(type.ReadOnly);
  EXPECT_EQ(type.ParamType, ptProperty);
  ASSERT_NE(type.DPType.Entry, nullptr);
  // DataLen comes from the shipped catalogue entry for DataType 18, not from the file.
  EXPECT_EQ(type.DPType.Entry->DataLen, 14);
  EXPECT_EQ(type.ViewType.Entry->Name, "Label");

  const TParam& unlock = *define.Parameters.GetItemByID(200);
  EXPECT_EQ(unlock.ParamType, ptParameter);
  EXPECT_EQ(unlock.PKey.size(), 32u);  // none in the file: a fresh one
  EXPECT_TRUE(unlock.IsDiscard);
  EXPECT_EQ(unlock.GroupID, 5);
  // One Items element in ValueList gives one value.
  EXPECT_EQ(unlock.ValueList.ValueCount(), 1);

  const TParam& orphan = *define.Parameters.GetItemByID(201);
  EXPECT_EQ(orphan.GroupID, -1);  // in no group
  // A number missing from the catalogue leaves Entry null but keeps the number itself, as
  // DataTypeID() shows, so saving can write it back.
  EXPECT_EQ(orphan.DPType.Entry, nullptr);
  EXPECT_EQ(orphan.ViewType.Entry, nullptr);
  EXPECT_EQ(orphan.Permission.Entry, nullptr);
  EXPECT_EQ(orphan.DataTypeID(), 99);
  // Group 5 is used by a parameter but is not a property group, so only the parameter check finds
  // it.
  EXPECT_TRUE(define.CheckParameterGroupUse(5));
  EXPECT_FALSE(define.CheckPropertyGroupUse(5));
}

// Serializes a definition under a fresh Root node, giving a text by which two definitions can be
// compared.
std::string XmlOf(const TDeviceDefine& define) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  define.SaveToNode(root);
  return library::XmlText(doc);
}

TEST_F(DefinitionTest, SaveAndLoadGiveTheSameDefinitionKeepingNumbersTheCatalogueLacks) {
  TDeviceDefine original;
  original.LoadFromFile(Folder.Write("t.xml", kDefinition));
  std::filesystem::path saved = Folder.Path / "saved.xml";
  original.SaveToFile(saved);
  // Saving to a file clears the modified flag.
  EXPECT_FALSE(original.Modifyed);

  TDeviceDefine reloaded;
  reloaded.LoadFromFile(saved);
  // Comparing the serialized texts checks every saved field at once, not just the few asserted
  // below.
  EXPECT_EQ(XmlOf(reloaded), XmlOf(original));
  std::string text = XmlOf(reloaded);
  // The unknown numbers of parameter 201 survive the round trip and are written in this attribute
  // order.
  EXPECT_NE(text.find(R"(DataType="99" Permission="77" ViewType="42")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(IsReadOnly="true")"), std::string::npos);
  // Locked and IsLastVersion, absent from the file, are written out with their default values.
  EXPECT_NE(text.find(R"(Locked="false" IsLastVersion="true" DeviceClass="DS")"), std::string::npos);
}

TEST_F(DefinitionTest, MalformedFilesRaiseAnErrorNamingTheFaultAndChangeNothing) {
  // Replaces the first occurrence of from, building one malformed variant of the definition.
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string text = kDefinition;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each case pairs a damaged text with the part of the message it must raise. The last two are a
  // document without Root and text that is not well-formed XML.
  const std::pair<std::string, std::string> cases[] = {
      {replaced("<DefineInfo", "<Info"), "DefineInfo is missing"},
      {replaced(R"(BVer="1")", R"(BVer="one")"), "BVer is not a number"},
      {replaced(R"(SVer="10")", ""), "SVer is missing"},
      {replaced(R"(<Property ID="2")", R"(<Property ID="two")"),
       "Property two: attribute ID is not a number"},
      {replaced(R"(DataType="4")", R"(DataType="")"), "Parameter 200: attribute DataType is not a number"},
      {replaced(R"(ViewType="42")", ""), "Parameter 201: attribute ViewType is missing"},
      {R"(<Other><DefineInfo BVer="1" MVer="0" SVer="0"/></Other>)", "Root is missing"},
      {"<Root><DefineInfo", "not a valid XML file"},
  };
  for (const auto& [text, message] : cases) {
    TDeviceDefine define;
    // A good load comes first, so the checks after the failure show that a failed load leaves the
    // earlier content intact.
    define.LoadFromFile(Folder.Write("good.xml", kDefinition));
    std::filesystem::path bad = Folder.Write("bad.xml", text);
    try {
      define.LoadFromFile(bad);
      ADD_FAILURE() << "loaded: " << message;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
      // The message also names the file that failed.
      EXPECT_NE(std::string(error.what()).find("bad.xml"), std::string::npos) << error.what();
    }
    EXPECT_EQ(define.Properties.Count(), 1) << message;
    EXPECT_EQ(define.Parameters.Count(), 2) << message;
    EXPECT_EQ(define.DeviceName, "KVZ-T1") << message;
  }
}

TEST_F(DefinitionTest, AnUnreadableTimeKeepsTheTimesNotYetRead) {
  TDeviceDefine define;
  TDateTime before = define.CreateTime, modifiedBefore = define.ModifyTime;
  std::string text = kDefinition;
  // Replaces the 19-character CreateTime with text that is not a time.
  text.replace(text.find("2025-03-04 05:06:07"), 19, "yesterday");
  define.LoadFromFile(Folder.Write("t.xml", text));
  // An unreadable time does not throw, and both times keep the values the constructor gave them.
  EXPECT_EQ(define.CreateTime, before);
  EXPECT_EQ(define.ModifyTime, modifiedBefore);  // not read after the failure
  EXPECT_EQ(define.Parameters.Count(), 2);       // loading went on
}

// AddVersion increments SVer and carries into MVer, then BVer, when a part passes 31. For example,
// 0.0.31 becomes 0.1.0 and 0.31.31 becomes 1.0.0, while 2.31.30 only steps to 2.31.31.
TEST(DefineVersion, CountsAndCarries) {
  struct TCase {
    uint16_t B, M, S, NextB, NextM, NextS;
  };
  for (const TCase& c : {TCase{0, 0, 1, 0, 0, 2}, TCase{0, 0, 31, 0, 1, 0}, TCase{0, 31, 31, 1, 0, 0},
                         TCase{2, 31, 30, 2, 31, 31}}) {
    TDeviceDefine define;
    define.BVer = c.B;
    define.MVer = c.M;
    define.SVer = c.S;
    define.AddVersion();
    EXPECT_EQ(std::tie(define.BVer, define.MVer, define.SVer), std::tie(c.NextB, c.NextM, c.NextS));
  }
  TDeviceDefine define;
  // A new definition starts at 00.00.01, and a part above 99 is printed in full rather than cut to
  // two digits.
  EXPECT_EQ(define.Version(), "00.00.01");
  define.BVer = 100;
  EXPECT_EQ(define.Version(), "100.00.01");
}

TEST(MultiLangLabel, TextFormSplitsEntriesAndKeepsLineBreaks) {
  TMuiltiLangLabel label;
  label.SetLabels("ENU", "Line one\r\nLine two");
  label.SetLabels("DEU", "Zeile");
  std::string text = label.LabelStr();
  // The text form writes each entry as code::text, joins entries with @@, and stores CR and LF as
  // #13 and #10, so the form stays on one line.
  EXPECT_EQ(text, "ENU::Line one#13#10Line two@@DEU::Zeile");
  TMuiltiLangLabel back;
  // Parsing that text gives back an equal label, line breaks included.
  back.SetLabelStr(text);
  EXPECT_EQ(back, label);

  // An empty input yields no entries, and an entry with nothing after :: keeps an empty text.
  const std::pair<std::string, std::vector<TMuiltiLangLabel::TLanguageItem>> cases[] = {
      {"ENU::Hello@@DEU", {{"ENU", "Hello"}}},  // a piece without "::" is dropped
      {"ENU::", {{"ENU", ""}}},
      {"", {}},
      {"FRA::a::b", {{"FRA", "a::b"}}},  // split at the first "::"
  };
  for (const auto& [input, items] : cases) {
    TMuiltiLangLabel parsed;
    parsed.SetLabelStr(input);
    EXPECT_EQ(parsed.Items(), items) << input;
  }
}

TEST(MultiLangLabel, LooksUpIgnoringCaseAndFallsBackToEnglish) {
  TMuiltiLangLabel label;
  // The lowercase enu entry is found by an uppercase code.
  label.SetLabelStr("enu::Door@@DEU::Tür@@DEU::second");
  EXPECT_EQ(label.GetLabels("ENU"), "Door");
  EXPECT_EQ(label.Text("deu"), "Tür");  // the first entry of a code wins
  // A code with no entry falls back to the English text.
  EXPECT_EQ(label.Text("FRA"), "Door");
  label.SetLabels("FRA", "");
  EXPECT_EQ(label.Text("FRA"), "Door");  // empty text falls back too
  TMuiltiLangLabel german;
  german.SetLabels("DEU", "Tür");
  // With no English entry to fall back on, an unknown code gives an empty text.
  EXPECT_EQ(german.Text("CHS"), "");
}

TEST(ValueList, TextAndXmlFormsRoundTrip) {
  TValueList list;
  // Entries are separated by @:@. Within an entry, @$@ ends the value, the label's text form
  // follows, and @!@ precedes the description, which may be empty, as for value 1.
  list.SetValueStr("0@$@ENU::Off@@DEU::Aus@!@ENU::Never@:@1@$@ENU::On@!@");
  ASSERT_EQ(list.ValueCount(), 2);
  EXPECT_EQ(list.GetValues(0)->PCLabel.Text("DEU"), "Aus");
  EXPECT_EQ(list.GetValues(0)->PCDesc.Text("ENU"), "Never");
  EXPECT_EQ(list.GetValues(1)->Value, "1");
  // An index past the last value gives null rather than throwing.
  EXPECT_EQ(list.GetValues(2), nullptr);
  EXPECT_EQ(list.ValueStr(), "0@$@ENU::Off@@DEU::Aus@!@ENU::Never@:@1@$@ENU::On@!@");

  pugi::xml_document doc;
  pugi::xml_node parent = doc.append_child("Parameter");
  // The XML form is written as a child of the given parent under the given name and is read back
  // by the same name.
  list.SaveToNode(parent, "ValueList");
  TValueList back;
  back.LoadFromNode(parent, "ValueList");
  EXPECT_EQ(back, list);
}

TEST(BaseObjs, EditingKeepsIDOrderAndMarksTheOwner) {
  TDeviceDefine owner;
  auto param = [](int id, const std::string& name) {
    auto item = std::make_unique<TParam>();
    item->ID = id;
    item->Name = name;
    return item;
  };
  // AddObj keeps the list sorted by ID, inserting after any equal IDs, and marks the owning
  // definition modified.
  owner.Parameters.AddObj(param(7, "B"));
  owner.Parameters.AddObj(param(3, "A"));
  owner.Parameters.AddObj(param(7, "C"));  // equal IDs keep their order
  EXPECT_TRUE(owner.Modifyed);
  EXPECT_EQ(owner.Parameters[0].Name, "A");
  EXPECT_EQ(owner.Parameters[1].Name, "B");
  EXPECT_EQ(owner.Parameters[2].Name, "C");
  // GetNames trims spaces and skips entries that are not numbers (x) or that match no item (9). It
  // writes ID-Name pairs, taking the first item found for each ID.
  EXPECT_EQ(owner.Parameters.GetNames("3, x,7,9"), "3-A,7-B");

  TParam replacement;
  replacement.ID = 3;
  replacement.Name = "A2";
  // UpdateByID copies the replacement over the item with that ID, in place.
  owner.Parameters.UpdateByID(3, replacement);
  EXPECT_EQ(owner.Parameters[0].Name, "A2");
  // Only the first item with ID 7 (B) is removed, so C remains.
  owner.Parameters.DeleteByID(7);
  EXPECT_EQ(owner.Parameters.Count(), 2);
  EXPECT_EQ(owner.Parameters[1].Name, "C");
  // After Adjust, the item at index 1 carries ID 1.
  owner.Parameters.Adjust();
  EXPECT_EQ(owner.Parameters[1].ID, 1);
  // Clone copies the dynamic type, so the copy can be cast back to TParam.
  std::unique_ptr<TBaseObj> copy = owner.Parameters[1].Clone();
  EXPECT_EQ(dynamic_cast<TParam&>(*copy).Name, "C");
}

TEST(Catalogues, TakeEveryChildAndRefuseNonNumbersNamingTheFile) {
  TTempFolder folder;
  TDPTypeManager types;
  // The catalogue takes every child of Root, whatever its element name, here A and B.
  types.LoadFromFile(folder.Write("DataType.xml", R"(<Root><A ID="3" Name="x" Length="1" FixLen="1"/>
      <B ID="4" Name="y" Length="2" FixLen="0"/></Root>)"));
  ASSERT_EQ(types.Count(), 2);
  EXPECT_TRUE(types.GetDPTypeByID(3)->FixLen);
  EXPECT_FALSE(types.GetDPTypeByID(4)->FixLen);
  // GetDPTypes takes a list index, not an ID, and gives null past the end.
  EXPECT_EQ(types.GetDPTypes(2), nullptr);

  const std::pair<std::string, std::string> bad[] = {
      {R"(<Root><A ID="3" Length="one"/></Root>)", "Length is not a number"},
      {R"(<Root><A Length="1"/></Root>)", "ID is missing"},
      {R"(<Other/>)", "Root is missing"},
      {"", "not a valid XML file"},
  };
  // Each bad file must raise a runtime_error that names both the fault and the file.
  for (const auto& [text, message] : bad) {
    try {
      types.LoadFromFile(folder.Write("Bad.xml", text));
      ADD_FAILURE() << message;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("Bad.xml"), std::string::npos) << error.what();
    }
    EXPECT_EQ(types.Count(), 2);  // unchanged
  }
  TPermissionManager permissions;
  // A permission Value of 256 raises EConvertError, while a file that does not exist raises
  // ELibraryError instead.
  EXPECT_THROW(permissions.LoadFromFile(folder.Write("P.xml", R"(<Root><P ID="1" Value="256"/></Root>)")),
               EConvertError);
  EXPECT_THROW(permissions.LoadFromFile(folder.Path / "missing.xml"), ELibraryError);
}

TEST(CusLabel, MatchesNamesIgnoringCaseAndReturnsTheTextOtherwise) {
  TTempFolder folder;
  TCusLabelManager labels;
  labels.LoadLabel(folder.Path / "CusLabel.ini");  // optional file
  // A name with no matching line comes back unchanged.
  EXPECT_EQ(labels.GetCusLabel("X_00.00.01"), "X_00.00.01");
  // The file starts with a UTF-8 byte order mark and uses CRLF line ends. Names match ignoring
  // case, the text after the first = is kept whole, and a line without = defines nothing.
  labels.LoadLabel(folder.Write("CusLabel.ini", "\xEF\xBB\xBFkvz-ds120_01.00.00=Tür A=B\r\nnoequals\r\n"));
  EXPECT_EQ(labels.GetCusLabel("KVZ-DS120_01.00.00"), "Tür A=B");
  EXPECT_EQ(labels.GetCusLabel("noequals"), "noequals");
}

}  // namespace
}  // namespace kvz
