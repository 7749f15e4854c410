/*
 * Tests ReadRetryList, which reads one JSON object per line, each a device's result, and returns
 * the devices to run again. With rkNode it collects node numbers, with rkAddress IP texts. A
 * device is picked when its state is error or unsynchronized, and it is listed only once however
 * many lines name it. On a malformed line the result holds a problem text and that line's number,
 * and both lists are left empty.
 */
#include <gtest/gtest.h>

#include "transfer/RetryList.h"

namespace kvz::transfer {
namespace {

TEST(RetryList, PicksTheDevicesThatFailedOrAreUnsynchronizedOnce) {
  // Blank lines, a CRLF ending, spaces around the object and its tokens, escapes inside a text and
  // fields other than the key are all accepted; node 2 fails twice but is listed once, ahead of
  // node 3 in order of first appearance.
  const std::string lines =
      R"({"node":1,"ip":"10.0.0.1","resource":"room","state":"done"})"
      "\n"
      R"({"node":2,"ip":"10.0.0.2","resource":"room","state":"error","error":"Request No Reply!"})"
      "\r\n\n"
      R"({"node":3,"ip":"10.0.0.3","resource":"imnl","state":"unsynchronized","time":"2026-01-02 03:04:05"})"
      "\n"
      R"( { "node" : 2 , "ip":"10.0.0.2","resource":"imnl","state":"error","error":"say \"no\"\\ \u0007"} )"
      "\n"
      R"({"node":4,"ip":"10.0.0.4","resource":"room","state":"synchronized","time":"x"})";
  const TRetryList list = ReadRetryList(lines, rkNode);
  EXPECT_EQ(list.Problem, "");
  EXPECT_EQ(list.Nodes, (std::vector<int>{2, 3}));

  // Upgrade results carry no node number, so they are read by address.
  const TRetryList upgrade =
      ReadRetryList(R"({"ip":"10.0.0.9","state":"error","error":"Invalid device type!"})"
                    "\n"
                    R"({"ip":"10.0.0.8","state":"done"})",
                    rkAddress);
  EXPECT_EQ(upgrade.Problem, "");
  EXPECT_EQ(upgrade.Addresses, (std::vector<std::string>{"10.0.0.9"}));
  // An empty text is not a problem and gives no devices.
  EXPECT_TRUE(ReadRetryList("", rkNode).Nodes.empty());
}

TEST(RetryList, AMalformedLineIsNamedByItsNumber) {
  const std::string good = R"({"node":1,"ip":"10.0.0.1","state":"done"})";
  // A quoted "1" and 1.5 are not node numbers, nan is not taken as a number, and a key field
  // missing for the chosen TRetryKey is reported by name.
  struct TCase {
    std::string Line;
    TRetryKey Key;
    std::string Problem;
  } cases[] = {
      {"1 10.0.0.1 room done", rkNode, "not a JSON object"},  // the plain output
      {R"({"node":1,"state":"done")", rkNode, "a ',' or '}' is missing"},
      {R"({"node":1,"state":"done"} x)", rkNode, "text after the object"},
      {R"({"node":1,"state":"done)", rkNode, "a text is not closed"},
      {R"({"node":[1],"state":"done"})", rkNode, "a value is not a string, number, true, false or null"},
      {R"({"node":1,"state":"maybe"})", rkNode, "an unknown state \"maybe\""},
      {R"({"node":"1","state":"error"})", rkNode, "no \"node\" number"},
      {R"({"node":1.5,"state":"error"})", rkNode, "no \"node\" number"},
      {R"({"node":1})", rkNode, "no \"state\" text"},
      {R"({"ip":"10.0.0.1","state":"error"})", rkNode, "no \"node\" number"},  // an upgrade's lines
      {R"({"node":1,"state":"error"})", rkAddress, "no \"ip\" text"},
      {R"({"ip":"a\q","state":"error"})", rkAddress, "an unknown escape \\q"},
      {R"({"ip":"a\u00","state":"error"})", rkAddress, "a \\u escape without four hexadecimal digits"},
      {R"({"node":nan,"state":"error"})", rkNode, "a value is not a string, number, true, false or null"},
  };
  for (const TCase& test : cases) {
    // Each bad line comes third, after a good line and a blank one, so the reported Line must be 3
    // whatever the problem, which shows that blank lines count in the numbering.
    const TRetryList list = ReadRetryList(good + "\n\n" + test.Line + "\n" + good, test.Key);
    EXPECT_EQ(list.Problem, test.Problem) << test.Line;
    EXPECT_EQ(list.Line, 3u) << test.Line;
    EXPECT_TRUE(list.Nodes.empty() && list.Addresses.empty());
  }
}

}  // namespace
}  // namespace kvz::transfer
