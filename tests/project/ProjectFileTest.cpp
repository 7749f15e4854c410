/*
 * Tests the project file format through TProject's text and file methods. SaveToText must produce
 * one exact element tree, and LoadFromText must read it back, fill in defaults, pass over what it
 * does not know, and refuse bad input. FillSmallProject and FillEveryField build projects with the
 * ProjectFixture helpers; ProjectWithNode wraps a single IPNode in a minimal Root so a case can
 * vary one attribute at a time. A file that is not a project makes LoadFromText return false with
 * a reason, while a bad attribute value throws EConvertError that names the element path and the
 * attribute. In both cases the target project keeps its fields and its Modifyed flag. SaveToFile
 * must leave no temporary file behind, and it must keep the old file when it fails.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "ProjectFixture.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"
#include "project/ProjectText.h"

namespace kvz {
namespace {

namespace fs = std::filesystem;
using test::AddBuilding;
using test::AddDevice;
using test::AddMonitor;
using test::AddNode;
using test::AddResource;

// The directory counts in these tests assume that FFolder holds only what the test itself writes.
class ProjectFileTest : public TempFolderTest {};

// One node of each kind of holder, a device of each list, a resource, a building and a value store.
void FillSmallProject(TProject& project) {
  project.Name = "Demo";
  project.Brief = "b";
  // CR, LF and a tab must be saved as character references, because XML attribute-value
  // normalisation would otherwise turn them into spaces on reading.
  project.Description = "line1\r\nline2\ttab";
  project.EnableUnicode = true;
  // The name holds an ampersand and quotes to test attribute escaping; this node's Sip_Port is
  // 5061, while the others keep the 5060 default.
  AddNode(project, 201, ipntGL, "Gate & \"1\"", "9").Sip_Port = 5061;
  // A node of type ipntNone has no Properties element in the expected tree, only VideoResources.
  AddNode(project, 7, ipntNone, "none");
  TIPNode& unit = AddNode(project, 3, ipntDSandIM, "Unit", "1", "B1");
  AddDevice(*unit.DSNodes(), kNodeTypeDS, "01", "2", "Door");
  AddMonitor(unit, "02", "3", "Flat", "201", 4);
  AddResource(unit, 1, "Cam").ResType = rtCAM;
  AddBuilding(project, "B1", "1", "North");
  // A value store keyed by node ID N3 with a single parameter; it appears under ValueStores as a
  // DeviceValue with an empty Prop and one StoreValue.
  project.ValueStoreManager.CreateNew("N3").ParamValues.SetValueByID(5, "x");
}

// The expected text fixes element order, attribute order, two-space indentation, default values
// and ID forms. IPNodes keep the insertion order 201, 7, 3. Device IDs follow the helpers: address
// 01 with input 2 gives D012, and the monitor helper gives N3-IM02.
TEST_F(ProjectFileTest, WritesTheElementTreeWithEveryAttributeInOrder) {
  TProject project;
  FillSmallProject(project);
  EXPECT_EQ(project.SaveToText(), R"(<?xml version="1.0" encoding="UTF-8"?>
<Root FileType="RQ-Project">
  <Project Name="Demo" Brief="b" IPSeg="" Description="line1&#13;&#10;line2&#09;tab" EnableUnicode="1" RightAlignCode="0" />
  <IPNodes>
    <IPNode ID="N201" NodeType="1" Addr="" Name="Gate &amp; &quot;1&quot;" Input="9" ViewID="" Brief="" Uni_Name="" NodeID="201" IP="10.0.0.201" Mac="" Building="" ExtendMode="0" NetMask="" Gateway="" SerialNo="" DevType="" Sip_Server="" Sip_password="" Sip_UserName="" Sip_Port="5061">
      <Properties />
      <VideoResources />
    </IPNode>
    <IPNode ID="N7" NodeType="0" Addr="" Name="none" Input="" ViewID="" Brief="" Uni_Name="" NodeID="7" IP="10.0.0.7" Mac="" Building="" ExtendMode="0" NetMask="" Gateway="" SerialNo="" DevType="" Sip_Server="" Sip_password="" Sip_UserName="" Sip_Port="5060">
      <VideoResources />
    </IPNode>
    <IPNode ID="N3" NodeType="3" Addr="" Name="Unit" Input="1" ViewID="" Brief="" Uni_Name="" NodeID="3" IP="10.0.0.3" Mac="" Building="B1" ExtendMode="0" NetMask="" Gateway="" SerialNo="" DevType="" Sip_Server="" Sip_password="" Sip_UserName="" Sip_Port="5060">
      <Properties>
        <DSNodes>
          <DeviceNode ID="D012" NodeType="2" Addr="01" Name="Door" Input="2" ViewID="" Brief="" Uni_Name="" />
        </DSNodes>
        <IMNodes>
          <DeviceNode ID="N3-IM02" NodeType="3" Addr="02" Name="Flat" Input="3" ViewID="" Brief="" Uni_Name="" VirtualAddr="201" Btn_Num="4" />
        </IMNodes>
      </Properties>
      <VideoResources>
        <VideoResource Enabled="true" ID="N3-R1" ResID="1" Name="Cam" ResType="3" ResProp="0" MapResID="" MapNodeID="" />
      </VideoResources>
    </IPNode>
  </IPNodes>
  <Buildings>
    <Building ID="B1" No="1" Name="North" Brief="" />
  </Buildings>
  <NameLists />
  <ValueStores>
    <DeviceValue DeviceID="N3">
      <Prop />
      <Param>
        <StoreValue ID="5" Value="x" />
      </Param>
    </DeviceValue>
  </ValueStores>
</Root>
)");
}

// Every field of every class set to a value of its own.
void FillEveryField(TProject& project) {
  project.Name = "Name \xC3\xA9";
  project.IPSeg = "10.1.2";
  project.Description = "two\r\nlines";
  project.Brief = "mark";
  project.RightAlignCode = true;
  // Five nodes, one of each holder type, added out of NodeID order so that the load test can check
  // that file order is kept.
  for (auto [nodeID, type] :
       {std::pair{9, ipntCS}, {2, ipntDS}, {5, IpntIM}, {3, ipntGL}, {4, ipntDSandIM}}) {
    TIPNode& node =
        AddNode(project, nodeID, type, "node" + std::to_string(nodeID), "4" + std::to_string(nodeID), "B2");
    node.Addr = "";
    node.Brief = "brief" + node.Name;
    node.ViewID = "view" + node.Name;
    node.Uni_Name = "uni" + node.Name;
    // The MAC ends in "0" plus the node ID, so node 9 gets 00:11:22:33:44:09.
    node.Mac = "00:11:22:33:44:0" + std::to_string(nodeID);
    node.ExtendMode = ipemExt_128;
    node.DevType = "DT";
    node.Serialno = "SN" + node.Name;
    node.Netmask = "255.255.0.0";
    node.gateway = "10.1.0.1";
    node.Sip_Username = "user";
    node.Sip_Server = "sip.example";
    // Each node gets its own port, 5070 plus its ID; node 9, for example, gets 5079.
    node.Sip_Port = 5070 + nodeID;
    // The password holds <, & and >, which saving must escape and loading must restore.
    node.Sip_password = "pw<&>";
    node.State = dsOnline;  // never saved
    // Only the device lists that the node's type provides are non-null; each one gets a single
    // device of the matching node type.
    for (TDeviceNodes* list : {node.CSNodes(), node.DSNodes()})
      if (list != nullptr)
        AddDevice(*list, list == node.CSNodes() ? kNodeTypeCS : kNodeTypeDS, "07", "1", "dev").Brief = "db";
    if (node.IMNodes() != nullptr) AddMonitor(node, "03", "2", "flat", "9", 2).ViewID = "imview";
    TVideoResource& resource = AddResource(node, 16, "cam");
    // The first resource maps to resource N9-R16 on node N9, while the second one, 17, is disabled
    // and keeps the defaults.
    resource.ResProp = rpMap;
    resource.ResType = rtQSW;
    resource.MapNodeID = "N9";
    resource.MapResID = "N9-R16";
    AddResource(node, 17, "off", false);
  }
  // B2 is added before B1, so building order is checked as file order too.
  AddBuilding(project, "B2", "10", "South").Brief = "sb";
  AddBuilding(project, "B1", "2", "North");
  TDeviceValueStore& store = project.ValueStoreManager.CreateNew("N9");
  store.PropertyValues.SetValueByID(1, "p");
  store.ParamValues.SetValueByID(2, "q");
  // An empty store whose DeviceID names no node; the round trip must still bring back two stores.
  project.ValueStoreManager.CreateNew("gone");
}

// What a strict XML 1.0 reader refuses and pugixml lets through: characters outside the Char production,
// written raw or as character references (a raw tab, CR or LF is fine; the rest of the markup is pugixml's).
std::vector<std::string> NonXmlCharacters(const std::string& text) {
  // Each result is either "raw N" for a forbidden byte or the full character reference, up to and
  // including ';'.
  std::vector<std::string> found;
  // The Char production of XML 1.0: tab, LF, CR, and the three code-point ranges.
  auto allowed = [](unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // Only bytes below 0x80 are tested raw, since bytes at or above 0x80 are parts of UTF-8
    // sequences and not whole characters.
    if (!allowed(static_cast<unsigned char>(text[i])) && static_cast<unsigned char>(text[i]) < 0x80)
      found.push_back("raw " + std::to_string(static_cast<unsigned char>(text[i])));
    if (text.compare(i, 2, "&#") != 0) continue;
    const bool hex = i + 2 < text.size() && text[i + 2] == 'x';
    // stoul reads the digits after "&#" or "&#x" and stops at ';'; for example, "&#01;" gives 1,
    // which fails the check and records "&#01;".
    const unsigned long code = std::stoul(text.substr(i + (hex ? 3 : 2)), nullptr, hex ? 16 : 10);
    if (!allowed(code)) found.push_back(text.substr(i, text.find(';', i) - i + 1));
  }
  return found;
}

TEST_F(ProjectFileTest, NamesWithControlCharactersFromOlderFilesLoadAndSaveAsValidXml) {
  // An older project, written when such names were stored as references that XML 1.0 forbids.
  TProject original;
  FillSmallProject(original);
  std::string older = original.SaveToText();
  auto replace = [&](const std::string& from, const std::string& to) {
    ASSERT_NE(older.find(from), std::string::npos) << from;
    older.replace(older.find(from), from.size(), to);
  };
  // References to characters 1 and 27 fall outside Char, so the check must count exactly two.
  replace("Name=\"Demo\"", "Name=\"Site&#01;A\"");
  replace("Name=\"Gate &amp; &quot;1&quot;\"", "Name=\"Gate&#27;[1m\"");
  ASSERT_EQ(NonXmlCharacters(older).size(), 2u) << "the check sees what a strict reader refuses";
  TProject project;
  std::string reason;
  // The loader still accepts these references and keeps the control characters in memory.
  ASSERT_TRUE(project.LoadFromText(older, "older.pf", &reason)) << reason;
  EXPECT_EQ(project.Name,
            "Site\x01"
            "A");  // loaded as before
  EXPECT_EQ(project.IPNodes[0].Name, "Gate\x1B[1m");

  // Saving drops control characters other than tab, CR and LF, so the output passes both this
  // check and pugixml, and rereading yields the names without them.
  const std::string saved = project.SaveToText();
  EXPECT_EQ(NonXmlCharacters(saved), std::vector<std::string>{});
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(saved.c_str()));
  TProject reread;
  ASSERT_TRUE(reread.LoadFromText(saved, "saved.pf", &reason)) << reason;
  EXPECT_EQ(reread.Name, "SiteA");
  EXPECT_EQ(reread.IPNodes[0].Name, "Gate[1m");
  EXPECT_EQ(reread.Description, "line1\r\nline2\ttab");  // tab and line breaks are kept

  // Removes 0x01 and 0x1B but keeps tab, CR, LF, the 0x7F byte, and bytes at or above 0x80.
  EXPECT_EQ(WithoutControlChars("\x01"
                                "a\tb\r\n\x1B"
                                "c\x7F\xC3\xA9"),
            "a\tb\r\nc\x7F\xC3\xA9");
}

TEST_F(ProjectFileTest, SaveAndLoadGiveBackTheSameProject) {
  TProject original;
  FillEveryField(original);
  original.Modifyed = true;
  const std::string file = PathOf("every.pf");
  ASSERT_TRUE(original.SaveToFile(file));
  // A successful save clears Modifyed, and a successful load below clears it as well.
  EXPECT_FALSE(original.Modifyed);

  TProject loaded;
  loaded.Modifyed = true;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_FALSE(loaded.Modifyed);
  // The file holds every field, so equal files mean equal projects, in the same order (file order is
  // kept on loading: node 9 stays first).
  EXPECT_EQ(loaded.SaveToText(), original.SaveToText());
  EXPECT_EQ(loaded.IPNodes[0].NodeID, 9);
  // State is never written, so a loaded node always comes back as dsUnknown.
  EXPECT_EQ(loaded.IPNodes[0].State, dsUnknown);
  EXPECT_EQ(loaded.Description, "two\r\nlines");
  EXPECT_EQ(loaded.IPNodes[4].VideoResources.Count(), 2);
  EXPECT_EQ(loaded.IPNodes[4].Sip_password, "pw<&>");
  // The store for "gone" survives even though no node has that ID.
  EXPECT_EQ(loaded.ValueStoreManager.Count(), 2);
  EXPECT_FALSE(fs::exists(file + ".tmp")) << "no temporary file is left behind";
  // The saved file must be the folder's only entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

std::string ProjectWithNode(const std::string& nodeAttributes, const std::string& children = "") {
  // Supplies ID, Name, Input, Brief, IP, Mac and Building, leaving NodeType, NodeID and everything
  // else to the caller; there is no XML declaration and no Project element.
  return R"(<Root FileType="RQ-Project"><IPNodes><IPNode ID="X" Name="n" Input="" Brief="" IP="" Mac="" Building="" )" +
         nodeAttributes + ">" + children + "</IPNode></IPNodes></Root>";
}

TEST_F(ProjectFileTest, MissingOptionalAttributesTakeTheirDefaults) {
  const struct {
    const char* attributes;
    TIPNodeExtendMode extendMode;
  } cases[] = {{R"(NodeType="1" NodeID="1")", ipemExt_None},
               {R"(NodeType="3" NodeID="1")", ipemExt_32},
               {R"(NodeType="0" NodeID="1")", ipemExt_32},
               {R"(NodeType="1" NodeID="1" ExtendMode="2")", ipemExt_128}};
  for (const auto& c : cases) {
    TProject project;
    ASSERT_TRUE(project.LoadFromText(ProjectWithNode(c.attributes), "t.pf")) << c.attributes;
    const TIPNode& node = project.IPNodes[0];
    EXPECT_EQ(node.ExtendMode, c.extendMode) << c.attributes;
    EXPECT_EQ(node.Sip_Port, 5060);
    EXPECT_EQ(node.Netmask, "");
    EXPECT_EQ(node.Addr, "");
    EXPECT_EQ(node.Uni_Name, "");
  }

  TProject project;
  // A Root with no children loads as an empty project.
  ASSERT_TRUE(project.LoadFromText(R"(<Root FileType="RQ-Project"/>)", "empty.pf"));
  EXPECT_TRUE(project.IPNodes.Empty());
  ASSERT_TRUE(project.LoadFromText(
      R"(<?xml version="1.0"?><Root FileType="RQ-Project"><Project Name="p" Brief="" IPSeg="" Description="" EnableUnicode="true" RightAlignCode="1"/></Root>)",
      "flags.pf"));
  EXPECT_FALSE(project.EnableUnicode) << "only \"1\" reads as true";
  EXPECT_TRUE(project.RightAlignCode);
}

TEST_F(ProjectFileTest, DeviceListsAndResourcesFollowTheFileRules) {
  std::string resources;
  // The Enabled values cycle with i mod 3: 1 gives "True", 2 gives "1", and 0 gives "TRUE".
  for (int i = 1; i <= 30; ++i)
    resources += R"(<VideoResource Enabled=")" +
                 std::string(i % 3 == 0   ? "TRUE"
                             : i % 3 == 1 ? "True"
                                          : "1") +
                 R"(" ID="R)" + std::to_string(i) + R"(" ResID=")" + std::to_string(i) +
                 R"(" Name="" ResType="0" ResProp="0" MapResID="" MapNodeID=""/>)";
  // a has an unknown NodeType 7, b has none, c is a monitor placed in the DS list, and d is a door
  // device; the CSNodes list belongs to a type this node does not hold.
  const std::string devices =
      R"(<Properties><DSNodes>)"
      R"(<DeviceNode ID="a" NodeType="7" Name="" Input="" Brief=""/>)"
      R"(<DeviceNode ID="b" Name="" Input="" Brief=""/>)"
      R"(<DeviceNode ID="c" NodeType="3" Addr="05" Name="im" Input="" Brief="" Btn_Num="2"/>)"
      R"(<DeviceNode ID="d" NodeType="2" Addr="01" Name="ds" Input="" Brief=""/>)"
      R"(</DSNodes><CSNodes><DeviceNode ID="e" NodeType="1" Name="" Input="" Brief=""/></CSNodes></Properties>)";
  TProject project;
  ASSERT_TRUE(
      project.LoadFromText(ProjectWithNode(R"(NodeType="4" NodeID="1")",
                                           devices + "<VideoResources>" + resources + "</VideoResources>"),
                           "t.pf"));
  const TIPNode& node = project.IPNodes[0];
  ASSERT_EQ(node.DSNodes()->Count(), 2) << "unknown kinds and devices without NodeType are passed over";
  // DeviceNode c is built as a TIMNode even though it sits in DSNodes.
  const auto* monitor = dynamic_cast<const TIMNode*>(&(*node.DSNodes())[0]);
  ASSERT_NE(monitor, nullptr) << "the kind named in the file counts, not the list";
  EXPECT_EQ(monitor->Btn_Num, 2);
  EXPECT_EQ((*node.DSNodes())[1].Addr, "01") << "file order is kept";
  EXPECT_EQ(node.CSNodes(), nullptr) << "lists of another node type are ignored";
  // Of the 30 resources in the file only 24 are kept, the first 24 in file order, ending with R24.
  ASSERT_EQ(node.VideoResources.Count(), 24);
  EXPECT_EQ(node.VideoResources[23].ID, "R24");
  EXPECT_TRUE(node.VideoResources[0].Enabled);   // True
  EXPECT_FALSE(node.VideoResources[1].Enabled);  // 1
  EXPECT_TRUE(node.VideoResources[2].Enabled);   // TRUE
}

TEST_F(ProjectFileTest, AFileThatIsNotAProjectIsRefusedAndChangesNothing) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "not an XML file"},
      {"this is not xml", "not an XML file"},
      {"<Root FileType=\"RQ-Project\">", "not an XML file"},
      {"<Other FileType=\"RQ-Project\"/>", "no Root element"},
      {"<Root/>", "FileType"},
      {"<Root FileType=\"rq-project\"/>", "FileType"},
  };
  // Each case starts from a filled, modified project, so any field the failed load touched would
  // show.
  for (const auto& c : cases) {
    TProject project;
    FillSmallProject(project);
    project.Modifyed = true;
    std::string reason;
    EXPECT_FALSE(project.LoadFromText(c.text, "bad.pf", &reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // The reason must name both the file and the cause.
    EXPECT_NE(reason.find("bad.pf"), std::string::npos) << reason;
    EXPECT_EQ(project.Name, "Demo");
    EXPECT_EQ(project.IPNodes.Count(), 3);
    EXPECT_TRUE(project.Modifyed);
  }
  TProject project;
  std::string reason;
  // A file that cannot be read returns false with a reason that names its path.
  EXPECT_FALSE(project.LoadFromFile(PathOf("missing.pf"), &reason));
  EXPECT_NE(reason.find("missing.pf"), std::string::npos);
}

TEST_F(ProjectFileTest, AWrongAttributeNamesFileElementAndAttributeAndChangesNothing) {
  // The element is left open, so each case adds "/>", more attributes, or children.
  const std::string ip =
      R"(<IPNode ID="X" NodeType="4" Name="n" Input="" Brief="" NodeID="4" IP="" Mac="" Building="")";
  const struct {
    std::string body;
    const char* message;
  } cases[] = {
      {"<IPNodes>" + ip +
           "/><IPNode ID=\"Y\" NodeType=\"2\" Input=\"\" Brief=\"\" NodeID=\"4\" IP=\"\" Mac=\"\" "
           "Building=\"\"/></IPNodes>",
       "\"bad.pf\": IPNode 2 (ID Y): attribute Name is missing"},
      {R"(<IPNodes><IPNode ID="Z" NodeType="2" Name="n" Input="" Brief="" NodeID="x3" IP="" Mac="" Building=""/></IPNodes>)",
       "IPNode 1 (ID Z): attribute NodeID is not a number (\"x3\")"},
      {R"(<IPNodes><IPNode ID="Z" NodeType="9" Name="n" Input="" Brief="" NodeID="3" IP="" Mac="" Building=""/></IPNodes>)",
       "IPNode 1 (ID Z): attribute NodeType has an unknown code 9"},
      {"<IPNodes>" + ip + " ExtendMode=\"7\"/></IPNodes>", "attribute ExtendMode has an unknown code 7"},
      {"<IPNodes>" + ip + " Sip_Port=\"50 60\"/></IPNodes>", "attribute Sip_Port is not a number"},
      {"<IPNodes>" + ip +
           "><Properties><DSNodes><DeviceNode ID=\"D\" "
           "NodeType=\"x\"/></DSNodes></Properties></IPNode></IPNodes>",
       "IPNode 1 (ID X), Properties, DSNodes, DeviceNode 1 (ID D): attribute NodeType is not a number"},
      {"<IPNodes>" + ip +
           "><VideoResources><VideoResource Enabled=\"true\" ID=\"V\" ResID=\"1\" Name=\"\" ResType=\"5\" "
           "ResProp=\"0\" MapResID=\"\" MapNodeID=\"\"/></VideoResources></IPNode></IPNodes>",
       "VideoResource 1 (ID V): attribute ResType has an unknown code 5"},
      {"<IPNodes>" + ip +
           "><VideoResources><VideoResource Enabled=\"true\" ID=\"V\" ResID=\"1\" Name=\"\" ResType=\"1\" "
           "ResProp=\"-1\" MapResID=\"\" MapNodeID=\"\"/></VideoResources></IPNode></IPNodes>",
       "attribute ResProp has an unknown code -1"},
      {R"(<Buildings><Building ID="B" No="1" Name="n"/></Buildings>)",
       "Building 1 (ID B): attribute Brief is missing"},
      {R"(<Project Name="p" Brief="" Description=""/>)", "Project: attribute IPSeg is missing"},
      {R"(<ValueStores><DeviceValue DeviceID="D"><Param><StoreValue ID="1.5" Value=""/></Param></DeviceValue></ValueStores>)",
       "DeviceValue 1 (DeviceID D), Param, StoreValue 1 (ID 1.5): attribute ID is not a number"},
  };
  for (const auto& c : cases) {
    TProject project;
    FillSmallProject(project);
    project.Modifyed = true;
    // These failures must throw EConvertError; a load that returns normally counts as a test
    // failure.
    try {
      project.LoadFromText("<Root FileType=\"RQ-Project\">" + c.body + "</Root>", "bad.pf");
      ADD_FAILURE() << "loaded: " << c.body;
    } catch (const EConvertError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(project.Name, "Demo") << "nothing half-read is taken over";
    EXPECT_EQ(project.IPNodes.Count(), 3);
    EXPECT_TRUE(project.Modifyed);
  }
}

TEST_F(ProjectFileTest, HostileFilesAreReadWithoutHarm) {
  // Deep nesting inside an element the reader does not descend into, and a huge attribute value.
  std::string deep = R"(<Root FileType="RQ-Project"><NameLists>)";
  // The 100000 nested <a> elements sit under NameLists, which the loader does not read, so parsing
  // must still succeed.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</NameLists></Root>";
  TProject project;
  EXPECT_TRUE(project.LoadFromText(deep, "deep.pf"));

  // 8 << 20 is 8,388,608 bytes; the whole value must arrive in Uni_Name.
  const std::string huge(8 << 20, 'n');
  ASSERT_TRUE(project.LoadFromText(ProjectWithNode(R"(NodeType="2" NodeID="1" Uni_Name=")" + huge + "\""),
                                   "huge.pf"));
  EXPECT_EQ(project.IPNodes[0].Uni_Name.size(), huge.size());
}

TEST_F(ProjectFileTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlag) {
  TProject project;
  FillSmallProject(project);
  const std::string file = PathOf("keep.pf");
  ASSERT_TRUE(project.SaveToFile(file));
  const std::optional<std::string> before = ReadFileBytes(file);

  project.Name = "changed";
  project.Modifyed = true;
  // A target folder that does not exist throws EFileError, and Modifyed stays set.
  EXPECT_THROW(project.SaveToFile(PathOf("no-such-folder/x.pf")), EFileError);
  EXPECT_TRUE(project.Modifyed);
  // A target that cannot be replaced (a folder of that name) is left alone.
  fs::create_directory(PathOf("folder.pf"));
  fs::create_directory(PathOf("folder.pf/inside"));
  EXPECT_THROW(project.SaveToFile(PathOf("folder.pf")), EFileError);
  EXPECT_TRUE(project.Modifyed);
  EXPECT_TRUE(fs::is_directory(PathOf("folder.pf/inside")));
  EXPECT_EQ(ReadFileBytes(file), before);
  // Only keep.pf and folder.pf remain; neither failed save may leave a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 2)
      << "no temporary files";
}

}  // namespace
}  // namespace kvz
