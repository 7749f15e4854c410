/*
 * Checks the project model's containers and text helpers through their visible results. It covers
 * how TIPNode swaps its device holder when its type changes, where SortAdd places an item among
 * equal keys in each list, and how lookups and deletes handle duplicates and misses. It also
 * covers how removing a node clears the video resource mappings that point at it, and how value
 * stores keep one entry per ID. The ProjectText tests pin ReverseText, ParseDecimal and FoldCase
 * down with case tables. Each model test builds its own TProject or node through the fixture
 * helpers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ProjectFixture.h"
#include "project/ProjectText.h"

namespace kvz {
namespace {

using test::AddBuilding;
using test::AddDevice;
using test::AddNode;
using test::AddResource;

// Maps every item through key in iteration order, so a list's whole order is compared with one
// vector equality.
template <typename List, typename Key>
std::vector<std::string> Keys(const List& list, Key key) {
  std::vector<std::string> keys;
  for (const auto& item : list) keys.push_back(key(item));
  return keys;
}

TEST(ProjectModelTest, TypeSetterReplacesTheHolderOnlyWhenTheTypeChanges) {
  TIPNode node;
  // A fresh node has no holder at all, so Properties() starts null.
  EXPECT_EQ(node.Properties(), nullptr);
  node.SetIPNodeType(ipntCS);
  AddDevice(*node.CSNodes(), kNodeTypeCS, "01", "1", "Hall");
  // Setting the type it already has must not rebuild the holder: the device added just before
  // still counts.
  node.SetIPNodeType(ipntCS);
  EXPECT_EQ(node.CSNodes()->Count(), 1) << "the same type keeps the devices";

  // A different type drops the CS holder, leaving CSNodes() null, and creates a new, empty DS
  // holder.
  node.SetIPNodeType(ipntDS);
  EXPECT_EQ(node.CSNodes(), nullptr);
  ASSERT_NE(node.DSNodes(), nullptr);
  EXPECT_TRUE(node.DSNodes()->Empty());
  // Returning to CS gives a new holder, not the one dropped earlier.
  node.SetIPNodeType(ipntCS);
  ASSERT_NE(node.CSNodes(), nullptr);
  EXPECT_TRUE(node.CSNodes()->Empty()) << "the devices of the old holder are gone";

  // The combined type creates both a DS and an IM holder; GL gets a holder with no devices, and
  // ipntNone removes the holder again.
  node.SetIPNodeType(ipntDSandIM);
  EXPECT_NE(node.DSNodes(), nullptr);
  EXPECT_NE(node.IMNodes(), nullptr);
  node.SetIPNodeType(ipntGL);
  ASSERT_NE(node.Properties(), nullptr);
  EXPECT_EQ(node.DeviceCount(), 0);
  node.SetIPNodeType(ipntNone);
  EXPECT_EQ(node.Properties(), nullptr);
}

// SortAdd puts a new item after those with an equal key, so "5added" lands behind "5existing".
TEST(ProjectModelTest, SortAddInsertsAfterEqualKeysByEachListsOrder) {
  TProject project;
  for (int nodeID : {1, 5, 9}) AddNode(project, nodeID, ipntGL, "existing");
  auto node = std::make_unique<TIPNode>();
  node->NodeID = 5;
  node->Name = "added";
  project.IPNodes.SortAdd(std::move(node));
  EXPECT_EQ(Keys(project.IPNodes, [](const TIPNode& n) { return std::to_string(n.NodeID) + n.Name; }),
            (std::vector<std::string>{"1existing", "5existing", "5added", "9existing"}));

  // Building numbers compare as text: "10" sorts before "2".
  for (const char* no : {"2", "9", "10"}) {
    auto building = std::make_unique<TBuilding>();
    building->BuildingNo = no;
    project.Buildings.SortAdd(std::move(building));
  }
  // As text, "10" < "2" < "9" because the first characters decide: '1' < '2' < '9'.
  EXPECT_EQ(Keys(project.Buildings, [](const TBuilding& b) { return b.BuildingNo; }),
            (std::vector<std::string>{"10", "2", "9"}));

  // Addresses compare byte by byte: zero padding makes the numeric order.
  TDeviceNodes devices;
  // Inserted "10", "02", "1", "02" come out as "02", "02", "1", "10": the second "02" goes behind
  // the first, and "1" precedes "10" as its shorter prefix.
  for (const char* addr : {"10", "02", "1", "02"}) AddDevice(devices, kNodeTypeDS, addr, "", addr);
  EXPECT_EQ(Keys(devices, [](const TBaseDeviceNode& d) { return d.Addr; }),
            (std::vector<std::string>{"02", "02", "1", "10"}));

  TIPNode holder;
  // Resource IDs compare as numbers: 3, 1, 2 come out 1, 2, 3.
  for (int resID : {3, 1, 2}) AddResource(holder, resID, "r");
  EXPECT_EQ(Keys(holder.VideoResources, [](const TVideoResource& r) { return std::to_string(r.ResID); }),
            (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ProjectModelTest, LookupsFindTheFirstMatchOrNothing) {
  TProject project;
  TIPNode& first = AddNode(project, 3, ipntDS, "first");
  // Both nodes share NodeID 3 and the same IP, so each lookup must pick the first one added.
  AddNode(project, 3, ipntDS, "second").IP = first.IP;
  EXPECT_EQ(project.IPNodes.GetNodeByNodeID(3), &first);
  EXPECT_EQ(project.IPNodes.GetNodeByIP(first.IP), &first);
  EXPECT_EQ(project.IPNodes.GetNodeByID("missing"), nullptr);
  // Deleting an unknown ID does nothing, so both nodes remain.
  project.IPNodes.DeleteByID("missing");
  EXPECT_EQ(project.IPNodes.Count(), 2);

  AddBuilding(project, "B1", "3", "North");
  // CheckNo and CheckName return true only when a building other than the given ID already uses
  // the value, so B1 may keep "3" and "North" while B2 may not.
  EXPECT_FALSE(project.Buildings.CheckNo("3", "B1")) << "a building keeps its own number";
  EXPECT_TRUE(project.Buildings.CheckNo("3", "B2"));
  EXPECT_FALSE(project.Buildings.CheckNo("4", "B2"));
  EXPECT_TRUE(project.Buildings.CheckName("North", "B2"));
  EXPECT_FALSE(project.Buildings.CheckName("North", "B1"));

  first.Building = "B1";
  // Removing the building and clearing the references to it are two separate calls; after both,
  // the list is empty and the node's Building is blank.
  project.Buildings.DeleteByID("B1");
  project.IPNodes.RemoveBuildingRef("B1");
  EXPECT_TRUE(project.Buildings.Empty());
  EXPECT_EQ(first.Building, "");

  // Gateway and input lookups answer with text, and a miss gives an empty string.
  EXPECT_EQ(project.GetGatewayNodeID("N3"), "3");
  EXPECT_EQ(project.GetGatewayNodeID("nobody"), "");
  EXPECT_EQ(project.GetInputByNodeID(99), "");
}

// Two DS nodes each offer a resource with ResID 4, so the mappings can only be told apart by the
// node and resource IDs they store.
TEST(ProjectModelTest, RemovingANodeUnmapsOnlyTheResourcesMappedToIt) {
  TProject project;
  TIPNode& source = AddNode(project, 1, ipntDS, "source");
  TIPNode& other = AddNode(project, 2, ipntDS, "other");
  TIPNode& viewer = AddNode(project, 3, IpntIM, "viewer");
  TVideoResource& offered = AddResource(source, 4, "door");
  AddResource(other, 4, "door");
  // Adds a resource on the viewer that maps, by rpMap, to the given node's ID and the ID of its
  // first video resource.
  auto map = [&](int resID, const TIPNode& node) -> TVideoResource& {
    TVideoResource& resource = AddResource(viewer, resID, "view");
    resource.ResProp = rpMap;
    resource.MapNodeID = node.ID;
    resource.MapResID = node.VideoResources[0].ID;
    return resource;
  };
  TVideoResource& toSource = map(10, source);
  TVideoResource& toOther = map(11, other);

  // GetVResID resolves a node ID plus resource ID back to the ResID, 4 here; if either ID is
  // unknown it gives 0.
  EXPECT_EQ(project.GetVResID(source.ID, offered.ID), 4);
  EXPECT_EQ(project.GetVResID(source.ID, "missing"), 0);
  EXPECT_EQ(project.GetVResID("missing", offered.ID), 0);

  // Only mappings to the source are cleared: disabled, set to rpNone, with both map IDs blank; the
  // mapping to the other node is untouched.
  project.RemoveVResIPMap(source.ID);
  EXPECT_FALSE(toSource.Enabled);
  EXPECT_EQ(toSource.ResProp, rpNone);
  EXPECT_EQ(toSource.MapNodeID, "");
  EXPECT_EQ(toSource.MapResID, "");
  EXPECT_TRUE(toOther.Enabled);
  EXPECT_EQ(toOther.MapNodeID, other.ID);

  // RemoveVResMap needs the node ID and the resource ID to match, so a wrong resource ID leaves
  // the mapping.
  project.RemoveVResMap(other.ID, "another resource");
  EXPECT_EQ(toOther.MapNodeID, other.ID);
  project.RemoveVResMap(other.ID, other.VideoResources[0].ID);
  EXPECT_EQ(toOther.MapNodeID, "");

  // Disabling keeps the mapping.
  TVideoResource& mapped = map(12, other);
  // Unlike the removals, DisableByResID resets Enabled and ResProp but leaves MapNodeID in place.
  viewer.VideoResources.DisableByResID(12);
  EXPECT_FALSE(mapped.Enabled);
  EXPECT_EQ(mapped.ResProp, rpNone);
  EXPECT_EQ(mapped.MapNodeID, other.ID);
}

TEST(ProjectModelTest, StoreValuesKeepOneItemPerID) {
  TValueStoreManager stores;
  TDeviceValueStore& store = stores.CreateNew("DEV");
  store.ParamValues.SetValueByID(7, "first");
  // Setting an ID that already exists overwrites its value instead of adding a second item.
  store.ParamValues.SetValueByID(7, "second");
  EXPECT_EQ(store.ParamValues.Count(), 1);
  EXPECT_EQ(store.ParamValues.GetValueByID(7), "second");
  // An ID never set reads as an empty string.
  EXPECT_EQ(store.ParamValues.GetValueByID(8), "");
  EXPECT_EQ(stores.GetByID("DEV"), &store);
  stores.RemoveByID("DEV");
  EXPECT_EQ(stores.GetByID("DEV"), nullptr);
}

// ReverseText reverses whole characters: each multi-byte sequence keeps its inner byte order, and
// a byte that starts no valid sequence moves as a single unit.
TEST(ProjectTextTest, ReverseTextKeepsEveryCharacterWhole) {
  const struct {
    std::string text, reversed;
  } cases[] = {
      {"Gate 1", "1 etaG"},
      {"", ""},
      {"\xC3\xA9"
       "a",
       "a\xC3\xA9"},  // éa
      {"a\xF0\x9F\x98\x80"
       "b",
       "b\xF0\x9F\x98\x80"
       "a"},                                     // a😀b: the pair stays whole
      {"\xD7\xA9\xD7\x9C", "\xD7\x9C\xD7\xA9"},  // Hebrew
      {"x\xFF"
       "y",
       "y\xFF"
       "x"},  // an invalid byte stays a byte
  };
  for (const auto& c : cases) EXPECT_EQ(ReverseText(c.text), c.reversed) << c.text;
}

// ParseDecimal accepts only an optional sign followed by digits filling the whole text. The int32
// limits are asymmetric: 2147483647 and -2147483648 parse, but 2147483648 gives nullopt.
TEST(ProjectTextTest, ParseDecimalIsStrict) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"0", 0},
               {"007", 7},
               {"-12", -12},
               {"+5", 5},
               {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN},
               {"2147483648", std::nullopt},
               {"", std::nullopt},
               {"-", std::nullopt},
               {" 1", std::nullopt},
               {"1 ", std::nullopt},
               {"0x10", std::nullopt},
               {"1e3", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

// Letters of either case fold to the same form, including non-ASCII letters in UTF-8, while
// different letters stay different.
TEST(ProjectTextTest, FoldCaseIgnoresLetterCaseBeyondAscii) {
  EXPECT_EQ(FoldCase("Flat A"), FoldCase("FLAT a"));
  EXPECT_EQ(FoldCase("\xC3\x89TAGE"), FoldCase("\xC3\xA9tage"));  // ÉTAGE / étage
  EXPECT_NE(FoldCase("a"), FoldCase("b"));
}

}  // namespace
}  // namespace kvz
