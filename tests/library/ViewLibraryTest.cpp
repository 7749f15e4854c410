/*
 * Checks the device-view side of the library. A single view file loads and saves back unchanged. A
 * file that is no view gives false, while a damaged view throws and leaves the loaded view as it
 * was. The TViewManager index loads, looks up, builds choice lists, imports and deletes entries,
 * and refuses file names that lead outside its folder or that belong to the library's own files or
 * to another entry. The shipped library is then checked entry by entry. Fixture tests work in a
 * temporary folder, with the manager pointed at its lib/DevList.xml after the shipped catalogues
 * are loaded.
 */
#include <gtest/gtest.h>

#include <set>

#include "LibraryFixture.h"
#include "common/ConvertError.h"
#include "library/LibraryXml.h"
#include "library/ValueCodec.h"
#include "library/ViewManager.h"

namespace kvz {
namespace {

// A minimal view: one property row without ViewObjID, one parameter row pointing at parameter 200,
// and a definition whose DefineInfo carries name, version parts and class; broken variants below
// are derived from it with Replaced.
const char* kView = R"(<?xml version="1.0"?>
<Root FileType="DeviceView" ViewName="Main" Brief="test">
  <PropertyViews><ViewItem ID="2" PKey="R2"/></PropertyViews>
  <ParameterViews><ViewItem ID="0" ViewObjID="200"/></ParameterViews>
  <Define>
    <DefineInfo DeviceName="X" BVer="0" MVer="0" SVer="1" DeviceClass="DS"/>
    <Properties><Property ID="2" Name="DeviceType" Value="X" DataType="18" ViewType="0"/></Properties>
    <Parameters><Parameter ID="200" Name="Unlock" DataType="4" ViewType="6"/></Parameters>
  </Define>
</Root>
)";

// Replaces only the first occurrence; if from is absent, find gives npos and std::string::replace
// throws std::out_of_range, so every pattern must occur in the text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Serializes a view's rows and definition into a fresh document so two views can be compared as
// XML text.
std::string ViewXml(const TDeviceView& view) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("View");
  view.SaveViewNode(root);
  return library::XmlText(doc);
}

class ViewLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Catalogues load before each test, and the index path points into the temporary folder, where
    // the file need not exist yet.
    LoadShippedCatalogues();
    Library.LibFileName = (Folder.Path / "lib" / "DevList.xml").string();
  }
  TTempFolder Folder;
  TViewManager Library;
};

TEST_F(ViewLibraryTest, LoadsAViewFileAndWritesItBackTheSame) {
  TDeviceView view;
  // LoadFromFile resolves a relative name against LibPath yet keeps the name as given in ViewFile.
  view.LibPath = Folder.Path.string();
  Folder.Write("main.dvf", kView);
  ASSERT_TRUE(view.LoadFromFile("main.dvf"));
  EXPECT_EQ(view.ViewFile, "main.dvf");
  EXPECT_EQ(view.ViewName, "Main");
  ASSERT_EQ(view.PropertyViews.Count(), 1);
  EXPECT_EQ(view.PropertyViews[0].ViewObjID, 2);  // no ViewObjID: the row's own ID
  EXPECT_EQ(view.ParameterViews[0].ViewObjID, 200);
  EXPECT_EQ(view.Define().DeviceName, "X");

  // Saving and reloading must give identical XML, so no attribute is lost or altered on the way.
  view.SaveToFile("copy.dvf");
  TDeviceView copy;
  copy.LibPath = Folder.Path.string();
  ASSERT_TRUE(copy.LoadFromFile("copy.dvf"));
  EXPECT_EQ(ViewXml(copy), ViewXml(view));
}

TEST_F(ViewLibraryTest, FilesThatAreNoViewGiveFalseAndDamagedViewsAnError) {
  // Non-views: a wrong FileType, no FileType, a renamed root cut off at 60 characters, and binary
  // text; each must give false rather than throw.
  const std::string notViews[] = {Replaced(kView, "DeviceView", "Project"),
                                  Replaced(kView, R"(FileType="DeviceView")", ""),
                                  Replaced(kView, "<Root", "<Base").substr(0, 60), "binary \x01\x02"};
  for (const std::string& text : notViews) {
    TDeviceView view;
    EXPECT_FALSE(view.LoadFromFile(Folder.Write("x.dvf", text).string())) << text;
  }
  TDeviceView view;
  // A missing file is also treated as no view.
  EXPECT_FALSE(view.LoadFromFile((Folder.Path / "missing.dvf").string()));

  // These keep the right FileType but lack a required element or hold a non-number, so they throw
  // with the problem and the file name in the message.
  const std::pair<std::string, std::string> damaged[] = {
      {Replaced(Replaced(kView, "<Define>", "<Definition>"), "</Define>", "</Definition>"),
       "Define is missing"},
      {Replaced(Replaced(kView, "<PropertyViews>", "<Rows>"), "</PropertyViews>", "</Rows>"),
       "PropertyViews is missing"},
      {Replaced(kView, "<DefineInfo", "<Info"), "DefineInfo is missing"},
      {Replaced(kView, R"(ViewObjID="200")", R"(ViewObjID="x")"), "ViewObjID is not a number"},
  };
  for (const auto& [text, message] : damaged) {
    TDeviceView target;
    target.LibPath = Folder.Path.string();
    // The target first holds a good view so the test can show that a failed load leaves it
    // untouched.
    Folder.Write("good.dvf", kView);
    ASSERT_TRUE(target.LoadFromFile("good.dvf"));
    try {
      // Only the bare file name is passed and resolved against LibPath; the message must still
      // name bad.dvf.
      target.LoadFromFile(Folder.Write("bad.dvf", text).filename().string());
      ADD_FAILURE() << message;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("bad.dvf"), std::string::npos) << error.what();
    }
    EXPECT_EQ(target.ViewFile, "good.dvf");  // the view is as it was
    EXPECT_EQ(target.ParameterViews.Count(), 1);
    EXPECT_EQ(target.Define().Parameters.Count(), 1);
  }
}

TEST_F(ViewLibraryTest, IndexLoadsEveryChildWhateverItsNameOrVersion) {
  // The second child is named Entry and has no FileName, and the root has an unknown Version; all
  // three still become entries in document order.
  Folder.Write("lib/DevList.xml", R"(<Root Version="V9"><View ID="A" ViewName="One" FileName="a.dvf"
      DeviceType="X" DeviceClass="IPG" Version="00.00.01"/><Entry ID="B" DeviceClass="GL"/>
      <View ID="C" DeviceType="X" DeviceClass="IPG" Version="00.00.02"/></Root>)");
  Library.LoadLib();
  ASSERT_EQ(Library.Count(), 3);
  EXPECT_EQ(Library[1].ViewID, "B");
  EXPECT_EQ(Library[1].FileName, "");
  EXPECT_EQ(Library.GetViewByID("C"), &Library[2]);
  // ID lookup is case-sensitive: c does not find C.
  EXPECT_EQ(Library.GetViewByID("c"), nullptr);
  // A and C are both IPG; device types come back once each, so two X entries give one X.
  EXPECT_EQ(Library.GetViewListByClass("IPG").size(), 2u);
  EXPECT_EQ(Library.GetDeviceTypeListByClass("IPG"), std::vector<std::string>{"X"});
  // Only C matches type X at version 00.00.02.
  EXPECT_EQ(Library.GetTypeViewFileList("X", "00.00.02").size(), 1u);

  // SaveLib followed by a fresh manager's LoadLib must keep all three entries and their
  // attributes.
  Library.SaveLib();
  TViewManager reread;
  reread.LibFileName = Library.LibFileName;
  reread.LoadLib();
  EXPECT_EQ(reread.Count(), 3);
  EXPECT_EQ(reread[0].ViewName, "One");
}

TEST_F(ViewLibraryTest, ChoiceListsCaptionEntriesWithTheSiteLabels) {
  Folder.Write("lib/DevList.xml", R"(<Root><View ID="G" ViewName="Guard" DeviceType="Y" DeviceClass="GL"
      Version="01.00.00"/><View ID="M" ViewName="Main" DeviceType="X" DeviceClass="IPG" Version="00.00.01"/></Root>)");
  Library.LoadLib();
  // With empty label text, captions read ViewName(DeviceType_Version).
  Catalogues().CusLabels.LoadLabelText("");
  // A leading empty choice, then the entries in the order of the classes given, IPG before GL.
  EXPECT_EQ(GetViewChoiceList(Library, {"IPG", "GL"}),
            (std::vector<TViewChoice>{{"", ""}, {"M", "Main(X_00.00.01)"}, {"G", "Guard(Y_01.00.00)"}}));
  // The key x_00.00.01 matches X_00.00.01, so labels match without case; a type-version label
  // replaces the bracketed part and a view-name label replaces the name.
  Catalogues().CusLabels.LoadLabelText("x_00.00.01=Gateway 2\nGuard=Desk\n");
  // This list has no empty choice and puts G before M.
  EXPECT_EQ(GetAllViewChoiceList(Library),
            (std::vector<TViewChoice>{{"G", "Desk(Y_01.00.00)"}, {"M", "Main(Gateway 2)"}}));
}

TEST_F(ViewLibraryTest, ImportingTwiceGivesTwoEntriesAndRemovingDeletesEntryAndFile) {
  // Importing the same source twice must not clash: each import gets its own ID and a library file
  // named after it.
  std::filesystem::path source = Folder.Write("source/main.dvf", kView);
  TViewFile& first = Library.ImportViewFile(source);
  TViewFile& second = Library.ImportViewFile(source);
  EXPECT_NE(first.ViewID, second.ViewID);
  EXPECT_EQ(first.FileName, first.ViewID + ".dvf");
  EXPECT_EQ(first.DeviceType, "X");
  EXPECT_EQ(first.DeviceClass, "DS");
  // The version is built from BVer 0, MVer 0 and SVer 1 as 00.00.01.
  EXPECT_EQ(first.Version, "00.00.01");
  EXPECT_EQ(first.ViewName, "Main");
  std::string removedID = first.ViewID;
  std::filesystem::path removedFile = first.FilePath(), keptFile = second.FilePath();
  EXPECT_TRUE(std::filesystem::exists(removedFile));

  // A second manager already sees both entries, so an import writes the index at once.
  TViewManager reread;
  reread.LibFileName = Library.LibFileName;
  reread.LoadLib();
  ASSERT_EQ(reread.Count(), 2);
  EXPECT_EQ(reread[0].DeviceView().Define().DeviceName, "X");  // the library's own copy loads

  Library.DeleteByID(removedID);
  // An unknown ID is ignored without throwing.
  Library.DeleteByID("unknown");
  // Deleting removes only the entry's own library file; the other import and the source stay.
  EXPECT_FALSE(std::filesystem::exists(removedFile));
  EXPECT_TRUE(std::filesystem::exists(keptFile));
  EXPECT_TRUE(std::filesystem::exists(source));
  // The removal is saved as well: reloading gives one entry.
  reread.LoadLib();
  ASSERT_EQ(reread.Count(), 1);
  EXPECT_EQ(reread.GetViewByID(removedID), nullptr);
}

TEST_F(ViewLibraryTest, AFailedImportLeavesTheLibraryAsItWas) {
  Library.ImportViewFile(Folder.Write("source/main.dvf", kView));
  // Counts the entries of the library folder, to show that a failed import writes no file.
  auto filesInLibrary = [&] {
    return std::distance(std::filesystem::directory_iterator(Library.LibFolder()), {});
  };
  auto before = filesInLibrary();
  // A file that is no view throws EInvalidViewFile and a damaged view throws ELibraryError;
  // neither adds an entry or a file.
  EXPECT_THROW(Library.ImportViewFile(Folder.Write("source/other.xml", "<Root/>")), EInvalidViewFile);
  EXPECT_THROW(Library.ImportViewFile(Folder.Write(
                   "source/bad.dvf", Replaced(Replaced(kView, "<Define>", "<X>"), "</Define>", "</X>"))),
               ELibraryError);
  EXPECT_EQ(Library.Count(), 1);
  EXPECT_EQ(filesInLibrary(), before);
}

TEST_F(ViewLibraryTest, FileNamesLeadingOutsideTheLibraryAreRefused) {
  // A valid view outside the library folder that a crafted index points at.
  Folder.Write("outside.dvf", kView);
  // A parent step, an absolute path, a subfolder, a backslash, a drive prefix and an empty name
  // must all be refused.
  for (const std::string& name :
       std::vector<std::string>{"../outside.dvf", (Folder.Path / "outside.dvf").string(), "sub/x.dvf", "..",
                                "a\\b.dvf", "C:x.dvf", ""}) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    pugi::xml_node entry = root.append_child("View");
    entry.append_attribute("ID").set_value("E");
    entry.append_attribute("FileName").set_value(name.c_str());
    // Folder.Write creates the file and returns its path; SaveXmlFile then writes the one-entry
    // index over it.
    library::SaveXmlFile(doc, Folder.Write("lib/DevList.xml", "").string());
    Library.LoadLib();
    // The entry stays in the index but cannot be deleted, its view loads nothing, and the outside
    // file survives.
    EXPECT_THROW(Library.DeleteByID("E"), ELibraryError) << name;
    EXPECT_EQ(Library.Count(), 1) << name;
    EXPECT_EQ(Library[0].DeviceView().Define().DeviceName, "") << name;  // nothing loaded from outside
    EXPECT_TRUE(std::filesystem::exists(Folder.Path / "outside.dvf")) << name;
  }
  // A bare file name is accepted.
  EXPECT_TRUE(IsPlainFileName("0A1B.dvf"));
}

// Entries whose file belongs to the library itself or to another entry too: removing one must not
// delete that file.
const char* kForeignFilesIndex = R"(<Root><View ID="A" ViewName="Own" FileName="a.dvf"/>
  <View ID="I" FileName="DevList.xml"/><View ID="T" FileName="datatype.xml"/>
  <View ID="P" FileName="Permission.xml"/><View ID="V" FileName="PCViewType.xml"/>
  <View ID="L" FileName="CusLabel.ini"/><View ID="S1" FileName="shared.dvf"/>
  <View ID="S2" ViewName="Copy" FileName="Shared.dvf"/></Root>)";

TEST_F(ViewLibraryTest, EntriesWhoseFileIsNotTheirOwnAreLeftOutAndNeverRemoved) {
  // Names compare without case: datatype.xml and Shared.dvf in the index still count as
  // DataType.xml and shared.dvf, so both sharers are left out.
  const std::vector<std::string> files = {"a.dvf",          "DataType.xml", "Permission.xml",
                                          "PCViewType.xml", "CusLabel.ini", "shared.dvf"};
  for (const std::string& file : files) Folder.Write("lib/" + file, kView);
  Folder.Write("lib/DevList.xml", kForeignFilesIndex);
  Library.LoadLib();
  ASSERT_EQ(Library.Count(), 1);
  EXPECT_EQ(Library[0].ViewID, "A");
  const std::vector<std::string> leftOut = {"I", "T", "P", "V", "L", "S1", "S2"};
  // There is one warning per left-out entry, in index order, each naming the entry's ID.
  ASSERT_EQ(Library.LoadWarnings().size(), leftOut.size());
  for (size_t i = 0; i < leftOut.size(); ++i) {
    EXPECT_NE(Library.LoadWarnings()[i].find("Library entry " + leftOut[i] + " "), std::string::npos)
        << Library.LoadWarnings()[i];
    EXPECT_TRUE(Library.IsLeftOut(leftOut[i]));
    EXPECT_THROW(Library.DeleteByID(leftOut[i]), ELibraryError) << leftOut[i];
  }
  // The warning for S2 gives its view name in brackets and the file it shares.
  EXPECT_NE(Library.LoadWarnings()[6].find("(Copy) is left out: its file \"Shared.dvf\" is named by"),
            std::string::npos);

  // Removing the one usable entry keeps the others in the index, and every file but its own.
  Library.DeleteByID("A");
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "lib" / "a.dvf"));
  // Index 0 is a.dvf; every other file, the library's own files and the shared one included,
  // remains.
  for (size_t i = 1; i < files.size(); ++i)
    EXPECT_TRUE(std::filesystem::exists(Folder.Path / "lib" / files[i]));
  TViewManager reread;
  reread.LibFileName = Library.LibFileName;
  reread.LoadLib();
  // Left-out entries stay in the saved index, so reloading warns about all seven again.
  EXPECT_EQ(reread.Count(), 0);
  EXPECT_EQ(reread.LoadWarnings().size(), leftOut.size());
  // An entry given such a file after loading is refused as well.
  TViewManager fresh;
  fresh.LibFileName = Library.LibFileName;
  Folder.Write("lib/DevList.xml", R"(<Root><View ID="B" FileName="b.dvf"/></Root>)");
  fresh.LoadLib();
  // Changing FileName after loading bypasses the load check; DeleteByID checks again and refuses.
  fresh[0].FileName = "DevList.xml";
  EXPECT_THROW(fresh.DeleteByID("B"), ELibraryError);
  EXPECT_TRUE(std::filesystem::exists(Folder.Path / "lib" / "DevList.xml"));
}

TEST(ShippedLibrary, LoadsCleanlyAndOffersEveryEditorKindAndTypeFamilyPerClass) {
  TLibraryCatalogues& catalogues = Catalogues();
  ASSERT_NO_THROW(catalogues.LoadFromFolder(ShippedLibrary()));
  // Every data type ID from 0 through 26 must exist with a name.
  for (int id = 0; id <= 26; ++id) {
    const TDPType* type = catalogues.DPTypes.GetDPTypeByID(id);
    ASSERT_NE(type, nullptr) << id;
    EXPECT_FALSE(type->TypeName.empty());
  }
  std::set<std::string> editorNames;
  // Collects the name of each editor kind the catalogue defines.
  for (int i = 0; i < catalogues.PCViewTypes.Count(); ++i)
    editorNames.insert(catalogues.PCViewTypes.GetItems(i)->Name);
  EXPECT_EQ(editorNames, (std::set<std::string>{"Label", "CheckBox", "ComboBox", "HexEdit", "IPEdit",
                                                "MemoEdit", "SpinEdit", "TextEdit"}));

  TViewManager library;
  // The shipped index itself, read without any temporary folder.
  library.LibFileName = (ShippedLibrary() / "DevList.xml").string();
  ASSERT_NO_THROW(library.LoadLib());
  std::set<std::string> classes;
  // One data type of each family: booleans, bytes, 16-bit, 2-byte real, version, time, date, 32-bit,
  // 4-byte real, date-time, fixed texts, hexadecimal, address, free text.
  const std::set<int> families = {0, 2, 6, 8, 9, 10, 11, 12, 14, 16, 17, 18, 19, 25, 26};
  for (const auto& entry : library) {
    SCOPED_TRACE(entry->FileName);
    classes.insert(entry->DeviceClass);
    TDeviceView view;
    view.LibPath = ShippedLibrary().string();
    // Each entry's file must load, and its definition must agree with the index on type, class and
    // version.
    ASSERT_TRUE(view.LoadFromFile(entry->FileName));
    TDeviceDefine& define = view.Define();
    EXPECT_EQ(define.DeviceName, entry->DeviceType);
    EXPECT_EQ(define.DeviceClass, entry->DeviceClass);
    EXPECT_EQ(define.Version(), entry->Version);
    // Property 2 must hold the device type as its value.
    const TProperty* deviceType = define.Properties.GetItemByID(2);
    ASSERT_NE(deviceType, nullptr);
    EXPECT_EQ(deviceType->Value, entry->DeviceType);

    std::set<std::string> editors;
    std::set<int> types;
    // Each shown item needs a resolved data type and editor, a group, English and German labels, a
    // German description, and a default the codec can encode.
    auto check = [&](const TBaseParam& item, bool grouped) {
      ASSERT_NE(item.DPType.Entry, nullptr) << item.Name;
      ASSERT_NE(item.ViewType.Entry, nullptr) << item.Name;
      EXPECT_TRUE(grouped) << item.Name;
      EXPECT_FALSE(item.PCLabel.GetLabels("ENU").empty()) << item.Name;
      EXPECT_FALSE(item.PCLabel.GetLabels("DEU").empty()) << item.Name;
      EXPECT_FALSE(item.PCDesc.GetLabels("DEU").empty()) << item.Name;
      if (!item.DefaultValue.empty()) {
        EXPECT_NO_THROW(EncodeValue(item.DataTypeID(), item.DefaultValue)) << item.Name;
      }
      editors.insert(item.ViewType.Entry->Name);
      types.insert(item.DataTypeID());
    };
    // Only rows shown in the view are checked, each found by its ViewObjID.
    for (const auto& row : view.PropertyViews) {
      const TProperty* item = define.Properties.GetItemByID(row->ViewObjID);
      ASSERT_NE(item, nullptr);
      check(*item, define.PropertyGroups.GetItemByID(item->GroupID) != nullptr);
    }
    for (const auto& row : view.ParameterViews) {
      const TParam* item = define.Parameters.GetItemByID(row->ViewObjID);
      ASSERT_NE(item, nullptr);
      check(*item, define.ParamGroups.GetItemByID(item->GroupID) != nullptr);
    }
    // Every view must use every editor kind and, below, one type of each family.
    EXPECT_EQ(editors, editorNames);
    for (int family : families) EXPECT_TRUE(types.count(family)) << "data type " << family;
  }
  // Together the entries cover exactly these five classes.
  EXPECT_EQ(classes, (std::set<std::string>{"IPG", "GL", "CS", "DS", "IM"}));
}

}  // namespace
}  // namespace kvz
